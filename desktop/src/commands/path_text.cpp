#include "path_text.h"

#include <cstdint>

namespace quillspan::commands {
namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

struct LeadByte {
  std::size_t length;      // bytes of the whole sequence; 0 for a byte that cannot start one
  std::uint8_t low, high;  // allowed range of the second byte
};

// Overlong forms, surrogates and values past U+10FFFF are excluded through
// the second byte's range.
LeadByte classify(std::uint8_t b0) {
  if (b0 < 0x80) return {1, 0, 0};
  if (b0 >= 0xC2 && b0 <= 0xDF) return {2, 0x80, 0xBF};
  if (b0 == 0xE0) return {3, 0xA0, 0xBF};
  if (b0 == 0xED) return {3, 0x80, 0x9F};
  if (b0 >= 0xE1 && b0 <= 0xEF) return {3, 0x80, 0xBF};
  if (b0 == 0xF0) return {4, 0x90, 0xBF};
  if (b0 == 0xF4) return {4, 0x80, 0x8F};
  if (b0 >= 0xF1 && b0 <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// Number of bytes at `i` that belong to one sequence: the whole sequence when
// it is valid (`valid` set), else its longest well-formed prefix (at least one
// byte), which is replaced by a single U+FFFD.
std::size_t sequence_at(std::string_view s, std::size_t i, bool& valid) {
  const LeadByte lead = classify(std::uint8_t(s[i]));
  valid = false;
  if (lead.length == 0) return 1;
  std::size_t k = 1;
  for (; k < lead.length && i + k < s.size(); ++k) {
    const auto b = std::uint8_t(s[i + k]);
    const bool in_range = k == 1 ? (b >= lead.low && b <= lead.high) : (b >= 0x80 && b <= 0xBF);
    if (!in_range) break;
  }
  valid = k == lead.length;
  return k;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool valid = false;
    const std::size_t length = sequence_at(bytes, i, valid);
    if (valid)
      out.append(bytes.substr(i, length));
    else
      out.append(k_replacement);
    i += length;
  }
  return out;
}

std::string last_path_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last == "." || last == "..") return {};
  return std::string(last);
}

}  // namespace quillspan::commands
