// The hash of a served path as the asset store's perfect-hash table uses it.
// Shared by the run-time lookup and the build-time packer, so both place a path on the same index by construction.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillspan::assets {

struct PathHashes {
  std::uint32_t g;   // selects the displacement pair: g % pairs
  std::uint32_t f1;  // multiplied by d1
  std::uint32_t f2;  // added to the result
};

// SipHash-1-3 (128-bit output) of the path's bytes with the keys (0, key):
// g is the upper 32 bits of h1, f1 its lower 32 bits, f2 the lower 32 bits of h2.
PathHashes hash_path(std::uint64_t key, std::string_view path);

// d2 + f1 * d1 + f2 in wrapping unsigned 32-bit arithmetic; the caller takes
// the result modulo the number of entries.
constexpr std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1, std::uint32_t d2) {
  return d2 + f1 * d1 + f2;
}

}  // namespace quillspan::assets
