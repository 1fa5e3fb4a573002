// Writes gzip tar archives with entries that `tar` itself would not make
// (names with "..", absolute names, escaping links), through libarchive.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <vector>

namespace quillspan::update::testing {

struct TarEntry {
  enum class Type { file, directory, symlink, hardlink, fifo };
  std::string path;
  Type type = Type::file;
  std::string contents;  // a file's bytes, or a link's target
  int mode = -1;         // the packaged permission bits; -1: 0755 for folders, 0644 otherwise
};

inline TarEntry file_entry(std::string path, std::string contents = "data\n") {
  return {std::move(path), TarEntry::Type::file, std::move(contents)};
}
inline TarEntry directory_entry(std::string path) {
  return {std::move(path), TarEntry::Type::directory, ""};
}
inline TarEntry symlink_entry(std::string path, std::string target) {
  return {std::move(path), TarEntry::Type::symlink, std::move(target)};
}
inline TarEntry hardlink_entry(std::string path, std::string target) {
  return {std::move(path), TarEntry::Type::hardlink, std::move(target)};
}

// The gzip tar holding `entries` in order; `gzip` false gives a plain tar.
inline std::string make_tar(const std::vector<TarEntry>& entries, bool gzip = true) {
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
  if (gzip) archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  // No zero padding after the compressed stream: the archive ends where
  // its data ends, as `tar` writes it.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  std::string bytes;
  archive_write_open(
      writer.get(), &bytes, nullptr,
      [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const TarEntry& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.path.c_str());
    const mode_t fallback = e.type == TarEntry::Type::directory ? 0755 : 0644;
    archive_entry_set_perm(entry.get(), e.mode >= 0 ? mode_t(e.mode) : fallback);
    switch (e.type) {
      case TarEntry::Type::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.contents.size()));
        break;
      case TarEntry::Type::directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case TarEntry::Type::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.contents.c_str());
        break;
      case TarEntry::Type::hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), e.contents.c_str());
        break;
      case TarEntry::Type::fifo:
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        break;
    }
    archive_write_header(writer.get(), entry.get());
    if (e.type == TarEntry::Type::file) archive_write_data(writer.get(), e.contents.data(), e.contents.size());
  }
  archive_write_close(writer.get());
  return bytes;
}

}  // namespace quillspan::update::testing
