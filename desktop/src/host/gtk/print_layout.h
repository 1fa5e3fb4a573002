// The arithmetic of printing a PDF page: whether a main resource is a PDF,
// how a page is fitted into the printable area, and its orientation. No
// GTK here, so it is tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillspan::host {

// Most bytes of a document the host prints itself; a larger main resource is
// left to the webview's own print.
inline constexpr std::size_t k_max_print_bytes = std::size_t(1) << 30;

// True when `mime_type` is application/pdf (any case, parameters ignored).
bool is_pdf_type(std::string_view mime_type);

// True when `mime_type` is a PDF type and `data` starts with "%PDF-" and
// holds at most k_max_print_bytes.
bool is_printable_pdf(std::string_view mime_type, std::span<const std::uint8_t> data);

struct PageFit {
  double scale = 0;     // page units to area units; 0 when nothing can be drawn
  double offset_x = 0;  // where the scaled page's top-left corner goes, centred
  double offset_y = 0;
};

// Fits a page of `page_width` x `page_height` into an area of `area_width` x
// `area_height`, keeping its proportions and centring it. Non-positive or
// non-finite sizes give a scale of 0.
PageFit fit_page_to_area(double page_width, double page_height, double area_width, double area_height);

// True when a page (its size as shown, rotation applied) is wider than high.
bool is_landscape_page(double width, double height);

}  // namespace quillspan::host
