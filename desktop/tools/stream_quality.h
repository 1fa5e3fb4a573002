// Which Brotli quality each stream of the store is made at.
#pragma once

#include <cstdint>
#include <span>

namespace quillspan::packer {

// Font files are three quarters of the store's bytes and are mostly glyph
// outlines that Brotli barely shrinks past a middle quality. Over the staged
// fonts (73 MB), quality 7 stores 35.8 MB against 35.3 MB at quality 9, and
// takes about a twentieth of quality 11's time; decompressing them is no
// slower (a 10.6 MB font decodes in the same ~60 ms at 7 as at 11).
inline constexpr int kDefaultFontQuality = 7;

// The quality for `contents`: `font_quality` when they start with a font
// signature (TrueType, OpenType, WOFF, WOFF2), else `quality`. Lowering
// fonts only: `font_quality` above `quality` gives `quality`.
int stream_quality(std::span<const std::uint8_t> contents, int quality, int font_quality);

}  // namespace quillspan::packer
