/*
 * Hashes the path once and cuts three 32-bit values from the 128-bit result, leaving h2's upper
 * half unused.
 */
#include "path_hash.h"

#include "siphash.h"

namespace quillspan::assets {

PathHashes hash_path(std::uint64_t key, std::string_view path) {
  const SipHash128 h = siphash13_128(0, key, path);
  return PathHashes{static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
                    static_cast<std::uint32_t>(h.h2)};
}

}  // namespace quillspan::assets
