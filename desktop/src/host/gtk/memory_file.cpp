/*
 * Checks that a descriptor is a sealed regular file within the size limit, then maps it read-only
 * and wraps the mapping in SharedBytes without copying. The owner's deleter unmaps it; the
 * descriptor itself is left for the caller to close.
 */
#include "memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace quillspan::host {

using platform::Outcome;
using platform::SharedBytes;

Outcome<SharedBytes> map_sealed_memory_file(int fd, std::uint64_t max_bytes) {
  using Result = Outcome<SharedBytes>;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return Result::failure("the call's bytes are not in a memory file");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > max_bytes)
    return Result::failure("the call's bytes are larger than " + std::to_string(max_bytes) + " bytes");
  const int seals = fcntl(fd, F_GET_SEALS);
  constexpr int k_needed = F_SEAL_SHRINK | F_SEAL_WRITE;
  // Both seals are required, so either one alone is refused, while further seals do no harm. fcntl
  // gives -1 for a file that cannot carry seals, which is refused here too.
  if (seals < 0 || (seals & k_needed) != k_needed) return Result::failure("the call's memory file is not sealed");
  // mmap fails for a length of zero, so an empty file gets empty bytes and no mapping.
  if (size == 0) return Result::success(SharedBytes());
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED)
    return Result::failure(std::string("the call's bytes could not be read: ") + std::strerror(errno));
  std::shared_ptr<const void> owner(mapped, [size](const void* at) { munmap(const_cast<void*>(at), size); });
  return Result::success(SharedBytes(std::move(owner), static_cast<const std::uint8_t*>(mapped), size));
}

}  // namespace quillspan::host
