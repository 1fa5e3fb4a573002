// The bytes of a sealed memory file (memfd), read in place: the byte
// channel's calls arrive as such files from the web processes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/outcome.h"
#include "platform/shared_bytes.h"

namespace quillspan::host {

// A read-only mapping of the memory file `fd`, which stays valid after `fd`
// is closed. Refused with a reason when `fd` is no regular file, holds more
// than `max_bytes`, or is not sealed against shrinking and writing: a file
// that its sender could still shrink or change would fault or alter the
// bytes under their reader.
platform::Outcome<platform::SharedBytes> map_sealed_memory_file(int fd, std::uint64_t max_bytes);

}  // namespace quillspan::host
