// Where the running program's file is, for the folders that sit beside it
// (its resources, the update's install folder, the private-data base).
#pragma once

#include <filesystem>
#include <system_error>

namespace quillspan::system {

// The absolute path of the running program (the kernel's /proc/self/exe
// link); empty with `error` set when the link cannot be read.
std::filesystem::path running_program(std::error_code& error);

}  // namespace quillspan::system
