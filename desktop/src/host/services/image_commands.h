// The image family: RGBA images the page creates or decodes, held in the
// resource table and freed with plugin:resources|close.
#pragma once

#include <cstdint>
#include <vector>

#include "bridge/app_commands.h"
#include "bridge/host_commands.h"

namespace quillspan::host::services {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// plugin:image|new {"rgba", "width", "height"}, from_bytes {"bytes"} (PNG,
// JPEG and the other formats GdkPixbuf reads), from_path {"path"} (each
// answers the image's rid), rgba {"rid"} (the bytes as an array of numbers)
// and size {"rid"} ({"width", "height"}).
void register_image_commands(bridge::HostCommandRegistry& registry, bridge::ResourceTable& resources);

}  // namespace quillspan::host::services
