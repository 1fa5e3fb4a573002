#include "private_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quillspan::host {

namespace {

constexpr mode_t k_private_mode = 0700;

std::string system_error(const char* action, const std::string& path) {
  return std::string(action) + " " + path + ": " + std::strerror(errno);
}

// Creates each missing folder of `path` from the root down with 0700;
// folders that exist are left as they are.
std::string create_missing(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = at == std::string::npos ? path : path.substr(0, at);
    if (!prefix.empty() && mkdir(prefix.c_str(), k_private_mode) != 0 && errno != EEXIST)
      return system_error("cannot create", prefix);
    if (at == std::string::npos) return {};
  }
}

}  // namespace

std::string make_private_folder(const std::string& path) {
  if (path.empty()) return "no folder given";
  if (std::string error = create_missing(path); !error.empty()) return error;
  struct stat info;
  // lstat: a symbolic link in place of the folder is refused, not followed.
  if (lstat(path.c_str(), &info) != 0) return system_error("cannot inspect", path);
  if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
  if ((info.st_mode & 07777) != k_private_mode && chmod(path.c_str(), k_private_mode) != 0)
    return system_error("cannot restrict", path);
  return {};
}

}  // namespace quillspan::host
