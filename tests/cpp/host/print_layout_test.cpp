/*
 * Checks the decisions made before a page is printed: whether the data counts as a PDF, how a page
 * is scaled and placed on the printable area, and which orientation it gets. The functions take
 * plain values, so no printer is needed.
 */
#include "print_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <limits>
#include <string>
#include <vector>

namespace quillspan::host {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(PrintLayout, OnlyAPdfTypeWithAPdfHeaderIsPrintedAsPdf) {
  const auto pdf = bytes("%PDF-1.7\n%...");
  struct Case {
    const char* mime;
    std::vector<std::uint8_t> data;
    bool printable;
  };
  // Case, outer spaces and parameters after a semicolon do not matter in the type, but the data
  // must start with the full "%PDF-": a header further in, or one without the dash, is refused.
  const Case cases[] = {
      {"application/pdf", pdf, true},
      {"Application/PDF; charset=binary", pdf, true},
      {"  application/pdf  ", pdf, true},
      {"text/html", pdf, false},
      {"application/pdfx", pdf, false},
      {"", pdf, false},
      {"application/pdf", bytes("<html>%PDF-"), false},
      {"application/pdf", bytes("%PDF"), false},
      {"application/pdf", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_printable_pdf(c.mime, c.data), c.printable) << c.mime;
  EXPECT_TRUE(is_pdf_type("application/pdf;x=1"));
  EXPECT_FALSE(is_pdf_type("application/x-pdf"));
}

TEST(PrintLayout, APageKeepsItsProportionsAndIsCentred) {
  // Letter on A4's printable area: the width limits, the height is centred.
  const PageFit letter = fit_page_to_area(612, 792, 559, 806);
  EXPECT_NEAR(letter.scale, 559.0 / 612.0, 1e-12);
  EXPECT_NEAR(letter.offset_x, 0, 1e-9);
  EXPECT_NEAR(letter.offset_y, (806 - 792 * letter.scale) / 2, 1e-9);
  // A landscape page on a portrait area: the width limits.
  const PageFit wide = fit_page_to_area(792, 612, 500, 700);
  EXPECT_NEAR(wide.scale, 500.0 / 792.0, 1e-12);
  EXPECT_NEAR(wide.offset_y, (700 - 612 * wide.scale) / 2, 1e-9);
  // A small page is enlarged to fill the area.
  EXPECT_NEAR(fit_page_to_area(100, 100, 400, 800).scale, 4, 1e-12);
}

TEST(PrintLayout, UnusableSizesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Zero, negative, NaN and infinite sizes each get a case; a scale of 0 tells the caller that
  // there is nothing to draw.
  for (const auto& [w, h, aw, ah] : std::vector<std::array<double, 4>>{
           {0, 792, 500, 700}, {612, -1, 500, 700}, {612, 792, 0, 700}, {nan, 792, 500, 700}, {612, 792, inf, 700}}) {
    EXPECT_EQ(fit_page_to_area(w, h, aw, ah).scale, 0) << w << " " << h << " " << aw << " " << ah;
  }
}

TEST(PrintLayout, OrientationFollowsThePageAsShown) {
  EXPECT_TRUE(is_landscape_page(792, 612));
  EXPECT_FALSE(is_landscape_page(612, 792));
  EXPECT_FALSE(is_landscape_page(500, 500));
  // Here the width is the larger number, yet unusable sizes do not count as landscape.
  EXPECT_FALSE(is_landscape_page(0, -3));
}

}  // namespace
}  // namespace quillspan::host
