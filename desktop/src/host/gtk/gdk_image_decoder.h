// Image decoding through GdkPixbuf (PNG, JPEG and the other formats its
// loaders read).
#pragma once

#include "platform/image_decoder.h"

namespace quillspan::host::gtk {

class GdkImageDecoder final : public platform::ImageDecoder {
 public:
  platform::Outcome<platform::RgbaImage> decode_bytes(std::span<const std::uint8_t> bytes) override;
  platform::Outcome<platform::RgbaImage> decode_file(const std::string& path) override;
};

}  // namespace quillspan::host::gtk
