// Reading a folder of staged files from disk, for comparing with a table.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillspan::assets::testing {

// (served path, contents) for every regular file under `root`, sorted.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> read_folder(const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // One read a file: a character iterator costs seconds over build/public
    // in an unoptimised test build.
    std::vector<std::uint8_t> contents(entry.file_size());
    std::ifstream in(entry.path(), std::ios::binary);
    in.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    if (in.gcount() != static_cast<std::streamsize>(contents.size())) {
      throw std::runtime_error("could not read " + entry.path().string());
    }
    files.emplace_back("/" + entry.path().lexically_relative(root).generic_string(), std::move(contents));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace quillspan::assets::testing
