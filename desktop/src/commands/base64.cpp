/*
 * Converts between bytes and base64 text by regrouping bits. The encoder packs three bytes into a
 * 24-bit number and cuts it into four 6-bit symbols; the decoder shifts symbols into an
 * accumulator and takes a byte out whenever eight bits are waiting. Decoding accepts only the
 * spelling that encoding produces, so no two texts decode to the same bytes.
 */
#include "base64.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace quillspan::commands {
namespace {

constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char k_pad = '=';
constexpr int k_invalid = -1;
constexpr std::size_t k_group = 4;  // characters per 3-byte group
constexpr unsigned k_six_bits = 0x3F;

// Indexed by the unsigned value of a character. "=" is not in the alphabet and so stays invalid,
// which is how the decoder notices padding among the data.
constexpr std::array<int, 256> make_decode_table() {
  std::array<int, 256> table{};
  for (auto& entry : table) entry = k_invalid;
  for (std::size_t i = 0; i < k_alphabet.size(); ++i)
    table[static_cast<unsigned char>(k_alphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr auto k_decode = make_decode_table();

std::string describe_byte(unsigned char c) {
  char buffer[32];
  if (c >= 0x21 && c < 0x7F)
    std::snprintf(buffer, sizeof buffer, "'%c'", c);
  else
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", c);
  return buffer;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need 2 groups, hence 8 characters.
  out.reserve((bytes.size() + 2) / 3 * k_group);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts through uint8_t keep a byte of 0x80 or more from being sign-extended over its
    // neighbours where char is signed. "Man" gives 0x4D616E, cut into 19, 22, 5 and 46: "TWFu".
    const std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += k_alphabet[(n >> 18) & k_six_bits];
    out += k_alphabet[(n >> 12) & k_six_bits];
    out += k_alphabet[(n >> 6) & k_six_bits];
    out += k_alphabet[n & k_six_bits];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits, so "M" becomes "TQ==" and "Ma" becomes "TWE=".
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += k_alphabet[(n >> 18) & k_six_bits];
    out += k_alphabet[(n >> 12) & k_six_bits];
    out += rest == 2 ? k_alphabet[(n >> 6) & k_six_bits] : k_pad;
    out += k_pad;
  }
  return out;
}

Outcome<std::string> base64_decode_canonical(std::string_view text) {
  using Result = Outcome<std::string>;
  if (text.size() % k_group != 0)
    return Result::failure("invalid length " + std::to_string(text.size()) + " (not a multiple of 4)");

  std::size_t padding = 0;
  // The length check above guarantees at least four characters here, so the index size() - 2 is in
  // range.
  if (!text.empty() && text.back() == k_pad) padding = text[text.size() - 2] == k_pad ? 2 : 1;
  const std::size_t data_length = text.size() - padding;

  std::string out;
  out.reserve(text.size() / k_group * 3);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int value = k_decode[c];
    if (value == k_invalid) {
      // In "A===" only the last two characters count as padding, so the "=" at offset 1 is
      // reported as misplaced.
      const std::string what = c == k_pad ? "misplaced padding" : "invalid symbol " + describe_byte(c);
      return Result::failure(what + " at offset " + std::to_string(i));
    }
    // Bits already written out are never cleared; they move up and drop off the unsigned value,
    // and the masks ignore them.
    accumulator = (accumulator << 6) | unsigned(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((accumulator >> bits) & 0xFF);
    }
  }
  // One padding character leaves 2 bits of the last symbol unused, two leave 4.
  const std::uint32_t leftover_mask = (1u << bits) - 1u;
  // "TQ==" ends in symbol 16, whose low four bits are zero, and passes; "TR==" ends in 17 and is
  // refused, though its full byte is the same.
  if (bits > 0 && (accumulator & leftover_mask) != 0)
    return Result::failure("invalid last symbol " + describe_byte(text[data_length - 1]) + " at offset " +
                           std::to_string(data_length - 1) + " (leftover bits are not zero)");
  return Result::success(std::move(out));
}

}  // namespace quillspan::commands
