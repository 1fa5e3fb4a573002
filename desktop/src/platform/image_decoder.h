// Decoding image files into RGBA pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "outcome.h"

namespace quillspan::platform {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;

  // The decoded image, or the decoder's reason (e.g. an unknown format).
  virtual Outcome<RgbaImage> decode_bytes(std::span<const std::uint8_t> bytes) = 0;
  virtual Outcome<RgbaImage> decode_file(const std::string& path) = 0;
};

}  // namespace quillspan::platform
