/*
 * Writes image bytes to a newly created file whose life is tied to a move-only object. The factory
 * builds a name, opens the file, writes and closes it, and hands the object out when all steps
 * succeed. An empty m_path means that the object owns no file, and moving, removing and
 * destruction all keep to that rule.
 */
#include "temp_image.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quillspan::commands::ocr {
namespace {

constexpr const char* k_prefix = "quillspan_ocr_";
constexpr const char* k_suffix = ".png";
constexpr const char* k_default_folder = "/tmp";
constexpr mode_t k_owner_only = 0600;

// Shared by all threads; fetch_add hands back the old value, so the first call in process 4321
// gives quillspan_ocr_4321_1.png.
std::atomic<unsigned long> g_next_call{1};

// Writes all of `bytes`; answers errno or 0.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted write has stored nothing, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than offered: if 4096 of 10000 are taken, the loop goes on with
    // the remaining 5904.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; used as it is, it would put the file in the root folder.
  return folder && *folder ? folder : k_default_folder;
}

Outcome<TempImageFile> TempImageFile::create(std::string_view bytes) {
  // The underscore keeps the pid and the call number apart, so that two
  // processes can never compute the same name.
  std::string path = temporary_folder() + "/" + k_prefix + std::to_string(getpid()) + "_" +
                     std::to_string(g_next_call.fetch_add(1)) + k_suffix;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, k_owner_only);
  if (fd < 0) return Outcome<TempImageFile>::failure(std::strerror(errno));
  // Ownership starts after the open has succeeded, so a name that already exists is not deleted.
  // From here on each failure return removes the file through the destructor.
  TempImageFile file(std::move(path));
  int error = write_all(fd, bytes);
  // Closing can report a late write error. An earlier error from write_all is kept, since it names
  // the first cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return Outcome<TempImageFile>::failure(std::strerror(error));
  return Outcome<TempImageFile>::success(std::move(file));
}

TempImageFile::TempImageFile(TempImageFile&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

TempImageFile& TempImageFile::operator=(TempImageFile&& other) noexcept {
  if (this != &other) {
    // The file held so far must go before its path is overwritten, or nothing would know it any
    // more. The self-assignment test keeps an object from deleting its own file.
    remove();
    m_path = std::exchange(other.m_path, {});
  }
  return *this;
}

TempImageFile::~TempImageFile() {
  remove();
}

void TempImageFile::remove() {
  if (m_path.empty()) return;
  ::unlink(m_path.c_str());
  // Makes a second call harmless, such as the destructor's after an explicit removal.
  m_path.clear();
}

}  // namespace quillspan::commands::ocr
