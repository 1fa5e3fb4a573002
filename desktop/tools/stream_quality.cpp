/*
 * Chooses the quality from the contents alone, so file names play no part. At quality 5 and font
 * quality 7, a font gets 5.
 */
#include "stream_quality.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "content_type.h"

namespace quillspan::packer {

int stream_quality(std::span<const std::uint8_t> contents, int quality, int font_quality) {
  const std::optional<std::string_view> type = assets::sniff_content_type(contents);
  if (type && type->starts_with("font/")) return std::min(quality, font_quality);
  return quality;
}

}  // namespace quillspan::packer
