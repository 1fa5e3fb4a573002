/*
 * Keeps a download in a uniquely named temporary file that lives as long as the object owning it.
 * Data is appended through the open descriptor, finish() closes that descriptor, and the path
 * stays usable until the owner is destroyed or assigned over, when the file is removed. A
 * descriptor of -1 means closed and an empty path means there is no file to remove.
 */
#include "package_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace quillspan::update {

namespace fs = std::filesystem;
using commands::Outcome;

constexpr const char* k_name_pattern = "package-XXXXXX";

Outcome<PackageFile> PackageFile::create(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return Outcome<PackageFile>::failure("Cannot create the download folder " + folder.string() + ": " +
                                         error.message());
  ::chmod(folder.c_str(), 0700);
  // mkstemp writes the chosen name over the X characters, so it needs a mutable string, and the
  // same string is the real path afterwards.
  std::string pattern = (folder / k_name_pattern).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    return Outcome<PackageFile>::failure("Cannot create a file for the download in " + folder.string() + ": " +
                                         std::strerror(errno));
  return Outcome<PackageFile>::success(PackageFile(fs::path(pattern), fd));
}

// The source is left with -1 and an empty path, so its destructor neither closes the descriptor
// nor removes the file that now belongs here.
PackageFile::PackageFile(PackageFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})),
      m_fd(std::exchange(other.m_fd, -1)),
      m_size(std::exchange(other.m_size, 0)) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed and removed before the other one is taken over.
    discard();
    m_path = std::exchange(other.m_path, {});
    m_fd = std::exchange(other.m_fd, -1);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

PackageFile::~PackageFile() {
  discard();
}

void PackageFile::discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_path.empty()) ::unlink(m_path.c_str());
  m_path.clear();
}

Status PackageFile::append(std::string_view piece) {
  if (m_fd < 0) return Status::failure("The download file is closed");
  // write may take just part of the piece, so the rest is offered again. The size grows by what
  // was really written, and so stays right when a later write fails.
  while (!piece.empty()) {
    const ssize_t written = ::write(m_fd, piece.data(), piece.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      return Status::failure("Cannot write the download to " + m_path.string() + ": " + std::strerror(errno));
    piece.remove_prefix(static_cast<size_t>(written));
    m_size += static_cast<std::uint64_t>(written);
  }
  return done();
}

Status PackageFile::finish() {
  if (m_fd < 0) return done();
  // The descriptor is given up before closing, so a failed close is not repeated by the
  // destructor. The path is kept, and the file is still removed later.
  const int fd = std::exchange(m_fd, -1);
  if (::close(fd) != 0)
    return Status::failure("Cannot write the download to " + m_path.string() + ": " + std::strerror(errno));
  return done();
}

}  // namespace quillspan::update
