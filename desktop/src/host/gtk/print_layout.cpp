/*
 * Decides whether a main resource can be printed as a PDF and works out where a page lands in the
 * printable area. The functions share no state and can be called in any order.
 */
#include "print_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace quillspan::host {
namespace {

constexpr std::string_view k_pdf_type = "application/pdf";
constexpr std::string_view k_pdf_header = "%PDF-";

bool usable(double value) {
  return std::isfinite(value) && value > 0;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool is_pdf_type(std::string_view mime_type) {
  // Without a ';', find gives npos and substr keeps the whole text. "Application/PDF ; a=b" is cut
  // to "Application/PDF ", trimmed, then matched.
  return equals_ignoring_case(trim(mime_type.substr(0, mime_type.find(';'))), k_pdf_type);
}

bool is_printable_pdf(std::string_view mime_type, std::span<const std::uint8_t> data) {
  if (!is_pdf_type(mime_type)) return false;
  // Checked before the memcmp, which reads five bytes.
  if (data.size() < k_pdf_header.size() || data.size() > k_max_print_bytes) return false;
  return std::memcmp(data.data(), k_pdf_header.data(), k_pdf_header.size()) == 0;
}

PageFit fit_page_to_area(double page_width, double page_height, double area_width, double area_height) {
  if (!usable(page_width) || !usable(page_height) || !usable(area_width) || !usable(area_height)) return {};
  // The smaller ratio lets both sides fit: a 600 x 800 page in a 300 x 600 area gets min(0.5,
  // 0.75) = 0.5, is drawn 300 x 400 and sits at offsets 0 and 100.
  const double scale = std::min(area_width / page_width, area_height / page_height);
  return {scale, (area_width - page_width * scale) / 2, (area_height - page_height * scale) / 2};
}

bool is_landscape_page(double width, double height) {
  return usable(width) && usable(height) && width > height;
}

}  // namespace quillspan::host
