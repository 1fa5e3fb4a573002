/*
 * Turns raw pixels or encoded images into RGBA images, keeps them in the resource table and
 * answers with the number the table gives. Later calls send that number back as "rid" to read the
 * pixels or the size. Storing and looking up must agree on std::shared_ptr<RgbaImage> exactly,
 * since the table hands back a std::any. Argument errors are thrown out of the handlers, while a
 * wrong size, a failed decode or a rid that finds no image comes back as a failure.
 */
#include "image_commands.h"

#include <memory>

namespace quillspan::services {
namespace {

using bridge::ArgumentError;
using bridge::ArgumentReader;
using bridge::HostCall;
using commands::CommandResult;
using platform::RgbaImage;

constexpr int k_bytes_per_pixel = 4;
// With both sides at 32768 the byte count is 32768 * 32768 * 4 = 4294967296, which a 64-bit size_t
// holds.
constexpr double k_max_side = 1 << 15;

std::vector<std::uint8_t> byte_array(const HostCall& call, const char* key) {
  const nlohmann::json& value = ArgumentReader(call.name, call.args).value(key);
  if (!value.is_array())
    throw ArgumentError(std::string("invalid args `") + key + "` for command `" + call.name +
                        "`: expected an array of bytes, found " + bridge::describe_json_kind(value));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const auto& item : value) {
    // Negative numbers and fractions are not unsigned in the JSON library and fail first. Reading
    // 64 bits before narrowing keeps 256 from wrapping to 0: 255 passes, 256 is refused.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 0xFF)
      throw ArgumentError(std::string("invalid args `") + key + "` for command `" + call.name +
                          "`: every item must be a byte (0 to 255)");
    bytes.push_back(item.get<std::uint8_t>());
  }
  return bytes;
}

CommandResult decoded(platform::Outcome<RgbaImage> image, bridge::ResourceTable& resources) {
  if (!image.ok()) return CommandResult::failure("Failed to decode image: " + image.error());
  return CommandResult::success(resources.add(std::make_shared<RgbaImage>(std::move(image.value()))));
}

std::shared_ptr<RgbaImage> image_of(const HostCall& call, bridge::ResourceTable& resources) {
  const double rid = ArgumentReader(call.name, call.args).required_number("rid");
  // A negative double has no defined conversion to an unsigned integer, so it is looked up as 0.
  const std::any held = resources.get(rid < 0 ? 0 : std::uint64_t(rid));
  // The pointer form of any_cast gives null for an empty holder or another type instead of
  // throwing; the callers turn that null into a failure.
  const auto* image = std::any_cast<std::shared_ptr<RgbaImage>>(&held);
  return image ? *image : nullptr;
}

}  // namespace

void register_image_commands(bridge::HostCommandRegistry& registry, bridge::ResourceTable& resources,
                             platform::ImageDecoder& decoder) {
  registry.add("plugin:image|new", bridge::answer_now([&resources](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 auto image = std::make_shared<RgbaImage>();
                 image->rgba = byte_array(call, "rgba");
                 const double width = args.required_number("width");
                 const double height = args.required_number("height");
                 // The range tests run before the casts, so no negative or huge value is
                 // converted. A 2 by 3 image needs 2 * 3 * 4 = 24 bytes.
                 if (width < 1 || height < 1 || width > k_max_side || height > k_max_side ||
                     image->rgba.size() != std::size_t(width) * std::size_t(height) * k_bytes_per_pixel)
                   return CommandResult::failure("The RGBA bytes do not match the width and height");
                 image->width = int(width);
                 image->height = int(height);
                 return CommandResult::success(resources.add(image));
               }));
  registry.add("plugin:image|from_bytes", bridge::answer_now([&resources, &decoder](const HostCall& call) {
                 return decoded(decoder.decode_bytes(byte_array(call, "bytes")), resources);
               }));
  registry.add("plugin:image|from_path", bridge::answer_now([&resources, &decoder](const HostCall& call) {
                 return decoded(decoder.decode_file(ArgumentReader(call.name, call.args).required_string("path")),
                                resources);
               }));
  registry.add("plugin:image|rgba", bridge::answer_now([&resources](const HostCall& call) {
                 const auto image = image_of(call, resources);
                 if (!image) return CommandResult::failure("No image with that rid");
                 return CommandResult::success(image->rgba);
               }));
  registry.add("plugin:image|size", bridge::answer_now([&resources](const HostCall& call) {
                 const auto image = image_of(call, resources);
                 if (!image) return CommandResult::failure("No image with that rid");
                 nlohmann::ordered_json size;
                 size["width"] = image->width;
                 size["height"] = image->height;
                 return CommandResult::success(std::move(size));
               }));
}

}  // namespace quillspan::services
