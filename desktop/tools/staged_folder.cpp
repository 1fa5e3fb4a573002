/*
 * Turns a folder on disk into the sorted list of files to pack, and loads the bytes of a single
 * file. Listing stops with an exception at the first entry that cannot be served, so a returned
 * list never leaves one out silently.
 */
#include "staged_folder.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include "pack_error.h"
#include "path_rules.h"

namespace quillspan::packer {

namespace fs = std::filesystem;

std::vector<StagedFile> list_staged_files(const fs::path& root) {
  std::error_code error;
  if (!fs::is_directory(root, error)) throw PackError("staged folder " + root.string() + " is not a folder");

  std::vector<StagedFile> files;
  fs::recursive_directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    // generic_string: "/" separators whatever the platform.
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    // Folders pass through this check too, before they are skipped below, so a bad folder name is
    // refused even when the folder is empty.
    if (std::optional<std::string> problem = served_path_problem(relative))
      throw PackError("cannot serve the staged file " + relative + ": " + *problem);

    std::error_code kind_error;
    // The iterator does not descend into linked folders by default, so their files would be
    // missing from the list without notice. is_directory follows the link, so this test has to
    // come before the plain folder test.
    if (entry.is_symlink(kind_error) && entry.is_directory(kind_error))
      throw PackError("cannot serve " + relative + ": it is a symbolic link to a folder");
    if (entry.is_directory(kind_error)) continue;
    if (!entry.is_regular_file(kind_error)) throw PackError("cannot serve " + relative + ": it is not a regular file");
    files.push_back(StagedFile{"/" + relative, entry.path()});
  }
  // A failed increment also ends the loop; without this check a partial listing would pass for a
  // complete one.
  if (error) throw PackError("cannot list the staged folder " + root.string() + ": " + error.message());

  std::sort(files.begin(), files.end(),
            [](const StagedFile& a, const StagedFile& b) { return a.served_path < b.served_path; });
  return files;
}

std::vector<std::uint8_t> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError("cannot open " + file.string());
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw PackError("cannot read " + file.string());
  return bytes;
}

}  // namespace quillspan::packer
