/*
 * Filters the query of a mailto address down to a fixed set of header fields and returns other
 * addresses unchanged. The query is split at "&", each field's name is decoded and lowered for the
 * comparison only, and the fields that pass are appended in their original order and spelling.
 */
#include "external_address.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillspan::bridge {
namespace {

constexpr std::string_view k_mailto = "mailto:";
constexpr std::array<std::string_view, 6> k_kept_fields = {"to", "cc", "bcc", "subject", "body", "in-reply-to"};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// A field name with its percent escapes decoded and in lower case, so that
// "ATTACH" or "%61ttach" are recognised as what a mail client reads.
std::string field_name(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // An escape counts only with two hex digits after it: "%61" gives 6 * 16 + 1 = 97, the letter
    // "a". Otherwise the "%" stays as it is.
    if (c == '%' && i + 2 < name.size()) {
      const int high = hex_value(name[i + 1]);
      const int low = hex_value(name[i + 2]);
      if (high >= 0 && low >= 0) {
        c = static_cast<char>(high * 16 + low);
        i += 2;
      }
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool kept(std::string_view field) {
  const std::string name = field_name(field.substr(0, field.find('=')));
  return std::find(k_kept_fields.begin(), k_kept_fields.end(), name) != k_kept_fields.end();
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string clean_external_address(std::string_view address) {
  if (!starts_with_nocase(address, k_mailto)) return std::string(address);
  // A mailto address has no fragment; whatever follows "#" is dropped.
  address = address.substr(0, address.find('#'));
  const size_t query = address.find('?');
  std::string cleaned(address.substr(0, query));
  if (query == std::string_view::npos) return cleaned;
  std::string_view rest = address.substr(query + 1);
  char separator = '?';
  while (!rest.empty()) {
    const size_t end = rest.find('&');
    const std::string_view field = rest.substr(0, end);
    // Empty fields, as between two "&", are left out. "?attach=x&subject=Hi" becomes
    // "?subject=Hi", since the separator turns to "&" only after a kept field.
    if (!field.empty() && kept(field)) {
      cleaned += separator;
      cleaned += field;
      separator = '&';
    }
    // The last field has no "&" after it. Without this exit `end + 1` would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return cleaned;
}

}  // namespace quillspan::bridge
