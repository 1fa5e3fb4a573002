/*
 * Parses semantic versions strictly and orders them. Parsing peels the text from the right: build
 * metadata is checked and dropped, pre-release identifiers are kept as strings, and what remains
 * must be three numbers. Comparison relies on what parsing guarantees, above all that numeric
 * identifiers have no leading zeros.
 */
#include "semantic_version.h"

#include <algorithm>
#include <charconv>

namespace quillspan::update {
namespace {

constexpr size_t k_core_parts = 3;

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool has_leading_zero(std::string_view digits) {
  return digits.size() > 1 && digits.front() == '0';
}

// Keeps empty parts, so that "1..2" or a trailing separator shows up as an empty string that the
// callers refuse. An empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Nothing is returned for a value beyond 64 bits, such as 18446744073709551616, so it is refused
// rather than wrapped round.
std::optional<std::uint64_t> number(std::string_view digits) {
  if (!is_digits(digits) || has_leading_zero(digits)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Numeric identifiers stay text because their length is not limited: "9" comes before "10" by
// size, and equal lengths compare digit by digit. A numeric identifier comes before one with
// letters or hyphens.
std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros, a longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto order = major <=> other.major; order != 0) return order;
  if (auto order = minor <=> other.minor; order != 0) return order;
  if (auto order = patch <=> other.patch; order != 0) return order;
  // A version without a pre-release is the greater one: 1.0.0-rc.1 comes before 1.0.0.
  if (pre_release.empty() != other.pre_release.empty())
    return pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const size_t shared = std::min(pre_release.size(), other.pre_release.size());
  for (size_t i = 0; i < shared; ++i)
    if (auto order = compare_identifiers(pre_release[i], other.pre_release[i]); order != 0) return order;
  // When the shared identifiers are equal, the longer list is greater, so 1.0.0-alpha comes before
  // 1.0.0-alpha.1.
  return pre_release.size() <=> other.pre_release.size();
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // Build metadata must go first, as it may hold hyphens: in "1.0.0+a-b" the hyphen would
  // otherwise be taken for the start of a pre-release.
  if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split(text.substr(plus + 1), '.'))
      if (!is_identifier(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::vector<std::string> pre_release;
  // The first hyphen is the separator and later ones belong to the identifiers: "1.0.0-x-y" has
  // the one identifier "x-y". A hyphen with nothing after it gives an empty part and fails.
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(text.substr(dash + 1), '.')) {
      // Leading zeros are refused just in purely numeric identifiers: "01" fails, while "0" and
      // "01a" pass.
      if (!is_identifier(part) || (is_digits(part) && has_leading_zero(part))) return std::nullopt;
      pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> core = split(text, '.');
  if (core.size() != k_core_parts) return std::nullopt;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  return SemanticVersion{*major, *minor, *patch, std::move(pre_release)};
}

}  // namespace quillspan::update
