// Reading a folder of staged files from disk, for comparing with a table.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quillspan::assets::testing {

// (served path, contents) for every regular file under `root`, sorted.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> read_folder(const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back("/" + entry.path().lexically_relative(root).generic_string(),
                       std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace quillspan::assets::testing
