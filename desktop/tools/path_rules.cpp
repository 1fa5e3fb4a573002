/*
 * Walks a relative path segment by segment and byte by byte, and returns the first broken rule as
 * a phrase for the caller to put into its own message; no value means that each check passed.
 */
#include "path_rules.h"

#include <cstdio>

namespace quillspan::packer {
namespace {

std::string describe_byte(char c) {
  // Where char is signed, a byte such as 0xC3 is negative and would print as FFFFFFC3 without this
  // cast.
  const auto byte = static_cast<unsigned char>(c);
  char buffer[32];
  if (byte >= 0x21 && byte < 0x7f)
    std::snprintf(buffer, sizeof buffer, "'%c' (0x%02X)", c, byte);
  else
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", byte);
  return buffer;
}

}  // namespace

bool is_url_safe_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return kAllowedPunctuation.find(c) != std::string_view::npos;
}

std::optional<std::string> served_path_problem(std::string_view relative_path) {
  if (relative_path.empty()) return "the path is empty";
  std::size_t start = 0;
  // With `<=`, a trailing "/" leaves start equal to the size, so "css/" gives a last, empty
  // segment and is refused. For "a/b" start goes 0, 2, 4, and the loop ends because 4 > 3.
  while (start <= relative_path.size()) {
    std::size_t end = relative_path.find('/', start);
    if (end == std::string_view::npos) end = relative_path.size();
    const std::string_view segment = relative_path.substr(start, end - start);
    if (segment.empty()) return "it has an empty path segment";
    if (segment == "." || segment == "..") return "it has the segment \"" + std::string(segment) + "\"";
    for (std::size_t i = 0; i < segment.size(); ++i) {
      if (!is_url_safe_name_char(segment[i]))
        return "it needs percent-encoding in a URL: " + describe_byte(segment[i]) + " at offset " +
               std::to_string(start + i) + "; use only A-Z a-z 0-9 and " + std::string(kAllowedPunctuation);
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace quillspan::packer
