/*
 * Compares the SipHash variants with known results and then checks how path hashing uses them. The
 * vector tests hash messages of 0 to 63 bytes under one fixed key and compare hex strings with the
 * tables in the included file. The path tests check how the 128-bit result is split into three
 * words and how displace combines them.
 */
#include "siphash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "path_hash.h"

namespace quillspan::assets {
namespace {

#include "siphash_vectors.inc"

constexpr std::uint64_t kKey0 = 0x0706050403020100ULL;  // key bytes 00 .. 07
constexpr std::uint64_t kKey1 = 0x0f0e0d0c0b0a0908ULL;  // key bytes 08 .. 0f

// Byte i has the value i, the input the vectors were made for.
std::vector<std::uint8_t> message(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// Writes the lowest byte first, as the vectors do: 0x0706050403020100 becomes "0001020304050607".
std::string hex_le(std::uint64_t word) {
  std::string out;
  char byte[3];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
    out += byte;
  }
  return out;
}

std::string hex(const SipHash128& h) {
  return hex_le(h.h1) + hex_le(h.h2);
}

TEST(SipHash, OneThree128MatchesIndependentVectors) {
  // SipHash reads 8-byte blocks, so these lengths cover each possible remainder from 0 to 7 eight
  // times.
  for (std::size_t n = 0; n < 64; ++n)
    EXPECT_EQ(hex(siphash_128<1, 3>(kKey0, kKey1, message(n))), kSip13x128[n]) << "message length " << n;
}

TEST(SipHash, TwoFour128MatchesReferenceVectors) {
  for (std::size_t n = 0; n < 64; ++n)
    EXPECT_EQ(hex(siphash_128<2, 4>(kKey0, kKey1, message(n))), kSip24x128[n]) << "message length " << n;
}

TEST(SipHash, TwoFour64MatchesReferenceVectors) {
  for (std::size_t n = 0; n < 64; ++n)
    EXPECT_EQ(hex_le(siphash_64<2, 4>(kKey0, kKey1, message(n))), kSip24x64[n]) << "message length " << n;
}

TEST(SipHash, OneThree64MatchesIndependentVectors) {
  for (std::size_t n = 0; n < 64; ++n)
    EXPECT_EQ(hex_le(siphash_64<1, 3>(kKey0, kKey1, message(n))), kSip13x64[n]) << "message length " << n;
}

TEST(SipHash, TextOverloadHashesTheBytesWithoutLengthPrefix) {
  const std::vector<std::uint8_t> bytes = message(11);
  const std::string text(bytes.begin(), bytes.end());
  // The text starts with a zero byte, so its stored length must be used.
  EXPECT_EQ(hex(siphash13_128(kKey0, kKey1, text)), kSip13x128[11]);
}

TEST(PathHash, SplitsTheWordsAsTheLookupSays) {
  for (const PathVector& v : kPathVectors) {
    const SipHash128 h = siphash13_128(0, v.key, v.path);
    EXPECT_EQ(h.h1, v.h1) << v.path;
    EXPECT_EQ(h.h2, v.h2) << v.path;
    // g is the upper half of h1, f1 its lower half and f2 the lower half of h2. An h1 of
    // 0x1111111122222222 gives g = 0x11111111 and f1 = 0x22222222.
    const PathHashes p = hash_path(v.key, v.path);
    EXPECT_EQ(p.g, static_cast<std::uint32_t>(v.h1 >> 32));
    EXPECT_EQ(p.f1, static_cast<std::uint32_t>(v.h1 & 0xffffffffu));
    EXPECT_EQ(p.f2, static_cast<std::uint32_t>(v.h2 & 0xffffffffu));
  }
}

// The result is d2 + f1 * d1 + f2 modulo 2^32, with arguments in the order f1, f2, d1, d2. In the
// first case 0xffffffff + 1 wraps to 0; in the second 0x80000000 * 2 wraps to 0 and leaves d2 = 5.
TEST(PathHash, DisplaceWrapsInThirtyTwoBits) {
  EXPECT_EQ(displace(0xffffffffu, 1, 1, 0), 0u);
  EXPECT_EQ(displace(0x80000000u, 0, 2, 5), 5u);
  EXPECT_EQ(displace(3, 4, 5, 6), 6u + 15u + 4u);
}

}  // namespace
}  // namespace quillspan::assets
