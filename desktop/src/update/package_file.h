// A downloaded update package, written piece by piece to a private temporary
// file instead of being held in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "commands/outcome.h"
#include "status.h"

namespace quillspan::update {

class PackageFile {
 public:
  // A new empty file "package-XXXXXX" in `folder`, which is made (mode 0700)
  // when missing.
  static commands::Outcome<PackageFile> create(const std::filesystem::path& folder);

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  // Closes and removes the file.
  ~PackageFile();

  Status append(std::string_view piece);
  // Closes the file for writing; it can then be read through `path()`.
  Status finish();

  const std::filesystem::path& path() const { return m_path; }
  std::uint64_t size() const { return m_size; }

 private:
  PackageFile(std::filesystem::path path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  void discard();

  std::filesystem::path m_path;
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

}  // namespace quillspan::update
