/*
 * Finds the path behind each synced descriptor through /proc, adds it to a list guarded by a mutex
 * and hands the sync on to the kernel; the accessors copy or empty that list under the same lock.
 */
#include "fsync_log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace quillspan::testing {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_paths;

}  // namespace

std::vector<std::string> synced_paths() {
  std::lock_guard lock(g_mutex);
  return g_paths;
}

void clear_synced_paths() {
  std::lock_guard lock(g_mutex);
  g_paths.clear();
}

}  // namespace quillspan::testing

extern "C" int fsync(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  {
    std::lock_guard lock(quillspan::testing::g_mutex);
    quillspan::testing::g_paths.emplace_back(n > 0 ? std::string(target, size_t(n)) : std::string("?"));
  }
  // Calling fsync by name here would enter this function again without end.
  return int(syscall(SYS_fsync, fd));
}
