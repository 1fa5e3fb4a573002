// SipHash (Aumasson and Bernstein, "SipHash: a fast short-input PRF", 2012),
// parametrised by its compression rounds C and finalisation rounds D, in the
// 64-bit and the 128-bit output forms of the reference implementation.
//
// The asset store hashes served paths with SipHash-1-3, 128-bit output;
// SipHash-2-4 is instantiated too so that the code can be checked against
// the published reference vectors.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillspan::assets {

// The two 64-bit output words of the 128-bit form. The reference writes h1 as
// output bytes 0-7 and h2 as bytes 8-15, each little-endian.
struct SipHash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};

// Hashes `message` (any bytes, no length prefix) with the key words k0, k1.
// Pure; never fails. Instantiated for (1, 3) and (2, 4).
template <int C, int D>
SipHash128 siphash_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);

template <int C, int D>
std::uint64_t siphash_64(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);

extern template SipHash128 siphash_128<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
extern template SipHash128 siphash_128<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
extern template std::uint64_t siphash_64<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
extern template std::uint64_t siphash_64<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);

// SipHash-1-3, 128-bit output, of the bytes of `text`.
inline SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view text) {
  return siphash_128<1, 3>(k0, k1, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace quillspan::assets
