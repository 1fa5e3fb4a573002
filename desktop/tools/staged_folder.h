// Reading the staged front-end folder (build/public) for the packer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillspan::packer {

struct StagedFile {
  std::string served_path;       // "/" + path under the folder, "/"-separated
  std::filesystem::path source;  // the file on disk
};

// Every regular file under `root` (symbolic links to files followed), sorted
// by served path byte by byte, so the packer's output does not depend on the
// order the file system lists them in. Throws PackError naming the file for a
// name that needs percent-encoding (path_rules.h), a link to a folder or any
// other kind of file, and when `root` is not a folder.
std::vector<StagedFile> list_staged_files(const std::filesystem::path& root);

// The whole contents of `file`. Throws PackError naming it when unreadable.
std::vector<std::uint8_t> read_file(const std::filesystem::path& file);

}  // namespace quillspan::packer
