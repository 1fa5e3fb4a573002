/*
 * Fills an endpoint template by plain text replacement, one known name after another, first in its
 * plain spelling and then in its percent-encoded one.
 */
#include "endpoint_url.h"

#include <utility>

#include "update_settings.h"

namespace quillspan::update {
namespace {

constexpr std::string_view k_open_plain = "{{";
constexpr std::string_view k_close_plain = "}}";
// Matched exactly, so a lower-case %7b%7b stays as written.
constexpr std::string_view k_open_encoded = "%7B%7B";
constexpr std::string_view k_close_encoded = "%7D%7D";

void replace_all(std::string& text, const std::string& pattern, std::string_view value) {
  // The search resumes behind the inserted value, so a value that contains its own pattern cannot
  // make the loop endless.
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + value.size()))
    text.replace(at, pattern.size(), value);
}

}  // namespace

std::string fill_endpoint_template(std::string_view url_template, std::string_view current_version) {
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", current_version}, {"target", k_target}, {"arch", k_arch}};
  std::string url(url_template);
  for (const auto& [name, value] : values) {
    replace_all(url, std::string(k_open_plain) + std::string(name) + std::string(k_close_plain), value);
    replace_all(url, std::string(k_open_encoded) + std::string(name) + std::string(k_close_encoded), value);
  }
  return url;
}

}  // namespace quillspan::update
