/*
 * Pins the media type chosen for an asset, by name alone and then with the contents as well.
 * content_type_from_extension is checked against a table of paths. content_type_for takes a path
 * plus the contents: a recognised signature beats the extension, a .svg name beats the signature,
 * and contents without a signature leave the choice to the extension. The tests share no state
 * beyond the two helpers that build byte vectors.
 */
#include "content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillspan::assets {
namespace {

using namespace std::literals;

// Takes ints so that hex values and character literals can stand in one list; the cast keeps the
// low 8 bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A plain literal converted to string_view ends at its first zero byte, so callers whose bytes
// contain zeros must pass a literal with the sv suffix.
std::vector<std::uint8_t> text(std::string_view s) {
  return {s.begin(), s.end()};
}

struct ExtensionCase {
  const char* path;
  const char* type;
};

TEST(ContentType, ExtensionTable) {
  // A name with no dot at all, such as LICENSE, gives application/octet-stream, while an extension
  // outside the table gives text/html. In "folder.d/file" the text after the last dot is "d/file",
  // which is therefore an unknown extension.
  const ExtensionCase cases[] = {
      {"pdf_worker.js", "text/javascript"},
      {"pdf.worker.mjs", "text/javascript"},
      {"css/viewer.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"index.html", "text/html"},
      {"data.json", "application/json"},
      {"data.jsonld", "application/ld+json"},
      {"table.csv", "text/csv"},
      {"notes.txt", "text/plain"},
      {"image.svg", "image/svg+xml"},
      {"favicon.ico", "image/vnd.microsoft.icon"},
      {"clip.mp4", "video/mp4"},
      {"letter.rtf", "application/rtf"},
      {"blob.bin", "application/octet-stream"},
      {"LICENSE", "application/octet-stream"},
      {"web/cmaps/UniJIS-UTF16-H.bcmap", "text/html"},
      {"web/standard_fonts/FoxitSerif.pfb", "text/html"},
      {"web/wasm/openjpeg.wasm", "text/html"},
      {"PDF_WORKER.JS", "text/html"},  // compared case-sensitively
      {"folder.d/file", "text/html"},  // the last dot of the whole path
      {"trailing.", "text/html"},      // an empty extension is not in the table
  };
  for (const ExtensionCase& c : cases) EXPECT_EQ(content_type_from_extension(c.path), c.type) << c.path;
}

// Several names here contradict the bytes, such as PNG bytes in logo.js, so a result taken from
// the name would fail.
TEST(ContentType, SignaturesWin) {
  EXPECT_EQ(content_type_for("logo.js", bytes({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0})), "image/png");
  EXPECT_EQ(content_type_for("photo", bytes({0xff, 0xd8, 0xff, 0xe0})), "image/jpeg");
  EXPECT_EQ(content_type_for("a.html", text("GIF89a")), "image/gif");
  EXPECT_EQ(content_type_for("a", text("RIFF\x10\0\0\0WEBPVP8 "sv)), "image/webp");
  // Bytes 6 to 9 are zero here, whereas "BM { color: red }" in the near-miss test has "olor" at
  // that position.
  EXPECT_EQ(content_type_for("a", bytes({'B', 'M', 1, 2, 3, 4, 0, 0, 0, 0, 0x36})), "image/bmp");
  EXPECT_EQ(content_type_for("favicon.ico", bytes({0, 0, 1, 0, 1, 0})), "image/vnd.microsoft.icon");
  EXPECT_EQ(content_type_for("fonts/ARIAL.TTF", bytes({0, 1, 0, 0, 0, 0x10})), "font/ttf");
  EXPECT_EQ(content_type_for("fonts/x/regular.otf", text("OTTO\0\x0b"sv)), "font/otf");
  EXPECT_EQ(content_type_for("f.woff", text("wOFF\0\1\0\0"sv)), "font/woff");
  EXPECT_EQ(content_type_for("f.woff2", text("wOF2\0\1\0\0"sv)), "font/woff2");
  EXPECT_EQ(content_type_for("a.zip", bytes({'P', 'K', 3, 4, 20})), "application/zip");
  EXPECT_EQ(content_type_for("a.gz", bytes({0x1f, 0x8b, 8, 0})), "application/gzip");
  EXPECT_EQ(content_type_for("a.pdf", text("%PDF-1.7\n")), "application/pdf");
  EXPECT_EQ(content_type_for("web/wasm/openjpeg.wasm", bytes({0, 'a', 's', 'm', 1, 0, 0, 0})), "application/wasm");
  // The "ftyp" mark stands at offset 4, behind a four-byte box size, so a match at offset 0 would
  // not find it.
  EXPECT_EQ(content_type_for("clip", bytes({0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'})), "video/mp4");
  EXPECT_EQ(content_type_for("a", text("OggS\0"sv)), "audio/ogg");
  EXPECT_EQ(content_type_for("a", text("fLaC\0"sv)), "audio/x-flac");
}

TEST(ContentType, SvgIsNeverSniffed) {
  EXPECT_EQ(content_type_for("image.svg", bytes({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})), "image/svg+xml");
  EXPECT_EQ(content_type_for("image.svg", text("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")), "image/svg+xml");
}

TEST(ContentType, TextAndNearMissesFallToTheExtension) {
  EXPECT_EQ(content_type_for("index.html", text("<!DOCTYPE html><html>")), "text/html");
  EXPECT_EQ(content_type_for("a.css", text("BM { color: red }")), "text/css");  // "BM" alone is no bitmap
  EXPECT_EQ(content_type_for("a.js", text("GIF")), "text/javascript");          // too short for a signature
  // Empty contents must be accepted and leave the choice to the extension.
  EXPECT_EQ(content_type_for("a.json", {}), "application/json");
  // pdf.js binary CMaps start with their header byte, no signature.
  EXPECT_EQ(content_type_for("web/cmaps/UniJIS-UTF16-H.bcmap", bytes({0x02, 0xe0, 'R', 'C', 'o', 'p'})), "text/html");
  EXPECT_EQ(content_type_for("web/cmaps/Adobe-Japan1-UCS2.bcmap", bytes({0xe0, 0x01, 0x00})), "text/html");
}

}  // namespace
}  // namespace quillspan::assets
