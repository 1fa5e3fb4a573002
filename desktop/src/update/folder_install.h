// Installs a verified package by replacing the install folder with a new
// folder unpacked beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "status.h"

namespace quillspan::update {

// rename(2) or a stand-in for tests: 0 on success, else -1 with errno set.
using RenameFolder = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The system's rename(2).
int rename_folder(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `install_dir` to `aside` (an empty folder it replaces), then
// `new_folder` to `install_dir`; when the second move fails, moves the old
// folder back. Fails with the move's reason; when even the move back fails,
// the text names `aside`, which then holds the previous version.
Status replace_folder(const std::filesystem::path& new_folder, const std::filesystem::path& install_dir,
                      const std::filesystem::path& aside, const RenameFolder& rename = rename_folder);

// Replaces the contents of `install_dir` with those of the gzip tar
// `package`: unpacks it into a new folder beside `install_dir`, checks that
// it holds the executable file `program_name`, gives it the old folder's
// permissions and swaps the two (`replace_folder`); the old version is then
// removed. Without the right to write to `install_dir` and its parent it
// fails before anything is written; any failure leaves `install_dir` as it
// was and removes what it made.
Status install_package(std::string_view package, const std::filesystem::path& install_dir,
                       const std::string& program_name, const RenameFolder& rename = rename_folder);

} // namespace quillspan::update
