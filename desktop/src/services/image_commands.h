// The image family: RGBA images the page creates or decodes, held in the
// resource table and freed with plugin:resources|close.
#pragma once

#include "bridge/app_commands.h"
#include "bridge/host_commands.h"
#include "platform/image_decoder.h"

namespace quillspan::services {

// plugin:image|new {"rgba", "width", "height"}, from_bytes {"bytes"} (the
// formats `decoder` reads), from_path {"path"} (each answers the image's
// rid; the access table does not grant from_path to the page), rgba
// {"rid"} (the bytes as an array of numbers) and size {"rid"} ({"width",
// "height"}). `decoder` and `resources` must outlive the registry.
void register_image_commands(bridge::HostCommandRegistry& registry, bridge::ResourceTable& resources,
                             platform::ImageDecoder& decoder);

}  // namespace quillspan::services
