/*
 * Computes SipHash with C rounds per message word and D finalisation rounds, giving 64 or 128
 * bits. hash_state does the work common to both widths; siphash_64 folds its state once, while
 * siphash_128 folds it, alters v1, runs D more rounds and folds again. The state is local to each
 * call, so calls share nothing.
 */
#include "siphash.h"

namespace quillspan::assets {
namespace {

// Initialisation constants: "somepseudorandomlygeneratedbytes".
constexpr std::uint64_t kInit0 = 0x736f6d6570736575ULL;
constexpr std::uint64_t kInit1 = 0x646f72616e646f6dULL;
constexpr std::uint64_t kInit2 = 0x6c7967656e657261ULL;
constexpr std::uint64_t kInit3 = 0x7465646279746573ULL;

// The 128-bit form differs from the 64-bit one only by these markers.
constexpr std::uint64_t kWideMarker = 0xee;
constexpr std::uint64_t kFinalMarker64 = 0xff;
constexpr std::uint64_t kSecondOutputMarker = 0xdd;

constexpr std::uint64_t rotl(std::uint64_t x, int bits) {
  // Needs bits between 1 and 63, because a shift by 64 is undefined.
  return (x << bits) | (x >> (64 - bits));
}

// Assembling byte by byte gives the same value on any byte order and needs no alignment of p.
std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{p[i]} << (8 * i);
  return value;
}

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  // The word enters v3 before the rounds and v0 after them; swapping the two would change every
  // hash.
  void absorb(std::uint64_t m, int c) {
    v3 ^= m;
    rounds(c);
    v0 ^= m;
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Runs initialisation, compression of every word (the last one carrying the
// length in its top byte) and the first finalisation.
template <int C, int D, bool Wide>
State hash_state(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  State s{k0 ^ kInit0, k1 ^ kInit1, k0 ^ kInit2, k1 ^ kInit3};
  if constexpr (Wide) s.v1 ^= kWideMarker;

  const std::size_t size = message.size();
  const std::size_t whole = size - size % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.absorb(load_le64(message.data() + i), C);

  // At most seven bytes remain, so they never reach the length byte. For 11 bytes, whole is 8, the
  // top byte is 0x0b and bytes 8 to 10 fill bits 0 to 23. A length divisible by 8, including zero,
  // still absorbs this word.
  std::uint64_t last = std::uint64_t{size & 0xff} << 56;
  for (std::size_t i = whole; i < size; ++i) last |= std::uint64_t{message[i]} << (8 * (i - whole));
  s.absorb(last, C);

  s.v2 ^= Wide ? kWideMarker : kFinalMarker64;
  s.rounds(D);
  return s;
}

}  // namespace

template <int C, int D>
SipHash128 siphash_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  State s = hash_state<C, D, true>(k0, k1, message);
  SipHash128 out{};
  out.h1 = s.fold();
  // Continues from the state that gave h1, so h1 must be folded before this line changes v1.
  s.v1 ^= kSecondOutputMarker;
  s.rounds(D);
  out.h2 = s.fold();
  return out;
}

template <int C, int D>
std::uint64_t siphash_64(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  return hash_state<C, D, false>(k0, k1, message).fold();
}

// The template bodies live in this source file, so other files can link only against the round
// counts instantiated here.
template SipHash128 siphash_128<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template SipHash128 siphash_128<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template std::uint64_t siphash_64<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template std::uint64_t siphash_64<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);

}  // namespace quillspan::assets
