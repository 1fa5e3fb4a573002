/*
 * Builds the save path of a download in two separate steps: one cleans a suggested name, the other
 * numbers a name until the caller's `exists` test reports no clash. Both split off the extension
 * first, so that length cuts fall on the stem. Disk state is seen only through `exists`.
 */
#include "download_name.h"

namespace quillspan::commands {
namespace {

constexpr std::size_t k_max_name_bytes = 255;  // NAME_MAX on Linux file systems
constexpr std::size_t k_max_extension_bytes = 32;
constexpr unsigned char k_first_printable = 0x20;
constexpr unsigned char k_delete = 0x7F;
constexpr const char* k_fallback_name = "download";

// Splits "report.final.pdf" into "report.final" and ".pdf"; a name whose only
// dot leads it has no extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // `text[end]` is the first byte left out; a continuation byte there means the cut falls inside a
  // character, so it moves back to the lead byte and drops that too. "aé" (61 C3 A9) cut at 2
  // gives "a".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string plain_download_name(std::string_view suggested) {
  const auto separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);

  std::string name;
  for (const char c : suggested) {
    // Where `char` is signed, UTF-8 bytes from 0x80 up would compare as negative and be dropped as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= k_first_printable && byte != k_delete) name += c;
  }
  // Trimming follows the control filter, so a removed character cannot shield a leading dot. "
  // ..a.pdf " becomes "a.pdf", while ".." has no first character to keep and becomes empty.
  const auto first = name.find_first_not_of(" .");
  const auto last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty()) return k_fallback_name;

  if (name.size() > k_max_name_bytes) {
    auto [stem, extension] = split_extension(name);
    if (extension.size() > k_max_extension_bytes) extension.clear();
    name = cut_utf8(stem, k_max_name_bytes - extension.size()) + extension;
  }
  return name;
}

std::string unique_path_in(const std::string& folder, const std::string& name,
                           const std::function<bool(const std::string&)>& exists) {
  std::string candidate = folder + "/" + name;
  if (!exists(candidate)) return candidate;
  const auto [stem, extension] = split_extension(name);
  for (unsigned n = 1;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    // The full stem is cut anew each round because the suffix grows: a 255-byte name ending in
    // ".pdf" keeps 247 stem bytes before " (1)" and 246 before " (10)".
    candidate = folder + "/" + cut_utf8(stem, k_max_name_bytes - extension.size() - suffix.size()) + suffix + extension;
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace quillspan::commands
