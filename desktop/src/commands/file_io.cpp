#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillspan::commands {
namespace {

constexpr int k_max_link_hops = 40;  // the kernel's own limit (ELOOP)
constexpr mode_t k_new_file_mode = 0666;
constexpr mode_t k_default_umask = 022;
constexpr mode_t k_permission_bits = 07777;
// The temporary name adds 8 bytes to the target's; keep it under NAME_MAX.
constexpr std::size_t k_max_temporary_stem = 200;

std::string system_error(int code) {
  return std::strerror(code);
}

std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from `path` to the file they finally name (which may
// not exist yet). Fails with an errno value.
Outcome<std::string> final_target(std::string path) {
  for (int hop = 0; hop < k_max_link_hops; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return Outcome<std::string>::success(path);
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return Outcome<std::string>::failure(system_error(errno));
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : parent_of(path) + "/" + target;
  }
  return Outcome<std::string>::failure(system_error(ELOOP));
}

// Where the bytes for `path` go: the file its links finally name when that
// exists, else `path` itself. A link that names nothing (missing, a loop, a
// path through a file) is replaced, so that a write never creates a file in
// some other folder that the link happens to name.
Outcome<std::string> write_destination(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0 &&
      (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))
    return Outcome<std::string>::success(path);
  return final_target(path);
}

// The process umask, read without changing it (umask(2) would race with other
// threads creating files).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return k_default_umask;
}

// Writes the temporary file: contents, mode, owner, flush. Answers errno or 0.
int fill_temporary(int fd, std::string_view bytes, const struct stat* existing) {
  if (!write_all(fd, bytes)) return errno;
  const mode_t mode = existing ? (existing->st_mode & k_permission_bits) : (k_new_file_mode & ~current_umask());
  if (fchmod(fd, mode) != 0) return errno;
  if (existing && fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    // Only a privileged process may give the file away; keeping our own
    // ownership is the best that can be done otherwise.
  }
  if (fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Outcome<std::vector<std::uint8_t>> read_whole_file(const std::string& path) {
  using Result = Outcome<std::vector<std::uint8_t>>;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Result::failure(system_error(errno));
  struct stat info;
  std::vector<std::uint8_t> bytes;
  // The file's size as a first guess; a file that grows meanwhile is read to its end.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max<std::size_t>(bytes.size() * 2, 1 << 16));
    const ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      close(fd);
      return Result::failure(system_error(code));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(filled);
  return Result::success(std::move(bytes));
}

std::optional<std::string> replace_file_contents(const std::string& path, std::string_view bytes) {
  auto target = write_destination(path);
  if (!target.ok()) return target.error();
  const std::string& destination = target.value();

  struct stat existing;
  const bool exists = stat(destination.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return system_error(EISDIR);

  const auto slash = destination.find_last_of('/');
  const std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
  std::string temporary = parent_of(destination) + "/." + base.substr(0, k_max_temporary_stem) + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return system_error(errno);

  int code = fill_temporary(fd, bytes, exists ? &existing : nullptr);
  if (close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && rename(temporary.c_str(), destination.c_str()) != 0) code = errno;
  if (code != 0) {
    unlink(temporary.c_str());
    return system_error(code);
  }
  return sync_folder(parent_of(destination));
}

std::optional<std::string> sync_folder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  int code = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  if (code == EINVAL) code = 0;  // this file system keeps no folder to sync
  return code == 0 ? std::nullopt : std::optional<std::string>(system_error(code));
}

std::optional<std::string> sync_tree(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator walk(path, fs::directory_options::none, error);
  if (error) return path + ": " + error.message();
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
    if (error) return path + ": " + error.message();
    const fs::file_status status = walk->symlink_status(error);
    if (error) return walk->path().string() + ": " + error.message();
    const std::string entry = walk->path().string();
    if (fs::is_directory(status)) {
      if (auto failed = sync_folder(entry)) return entry + ": " + *failed;
    } else if (fs::is_regular_file(status)) {
      const int fd = open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) return entry + ": " + system_error(errno);
      const int code = fsync(fd) == 0 ? 0 : errno;
      close(fd);
      if (code != 0) return entry + ": " + system_error(code);
    }
  }
  if (error) return path + ": " + error.message();
  if (auto failed = sync_folder(path)) return path + ": " + *failed;
  return std::nullopt;
}

}  // namespace quillspan::commands
