/*
 * Decodes images from memory or from a file with GdkPixbuf. Both paths end in one helper that
 * takes over the pixbuf and the error, and turns them into either a failure with a reason or
 * tightly packed RGBA pixels.
 */
#include "gdk_image_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace quillspan::host::gtk {
namespace {

using Decoded = platform::Outcome<platform::RgbaImage>;

constexpr int k_bytes_per_pixel = 4;

// Copies a decoded pixbuf into tightly packed RGBA.
platform::RgbaImage from_pixbuf(GdkPixbuf* decoded) {
  // Either branch yields a reference of our own, so one unref below fits both. FALSE means no
  // colour is made transparent: added alpha is fully opaque.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_has_alpha(decoded) ? g_object_ref(decoded) : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  platform::RgbaImage image;
  image.width = gdk_pixbuf_get_width(pixbuf);
  image.height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  // Rows in the pixbuf may be padded, so source rows advance by the stride and target rows by this
  // width. An image 3 pixels wide copies 12 bytes a row even if its stride is 16, and its second
  // row lands at offset 12.
  const std::size_t row = std::size_t(image.width) * k_bytes_per_pixel;
  image.rgba.resize(row * std::size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    std::copy_n(pixels + std::size_t(y) * std::size_t(stride), row,
                image.rgba.begin() + std::ptrdiff_t(row * std::size_t(y)));
  g_object_unref(pixbuf);
  return image;
}

// Takes ownership of both arguments; callers must not release either afterwards.
Decoded decoded(GdkPixbuf* pixbuf, GError* error) {
  if (!pixbuf) {
    std::string reason = error ? error->message : "unknown image format";
    g_clear_error(&error);
    return Decoded::failure(reason);
  }
  Decoded image = Decoded::success(from_pixbuf(pixbuf));
  g_object_unref(pixbuf);
  return image;
}

}  // namespace

Decoded GdkImageDecoder::decode_bytes(std::span<const std::uint8_t> bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  GdkPixbuf* pixbuf = nullptr;
  // Closing is part of decoding: a truncated image may be reported only there, and then no partly
  // decoded pixels are used.
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) && gdk_pixbuf_loader_close(loader, &error)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it returns, so a reference is needed to outlive the loader's
    // release below.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // A loader must be closed before its last reference goes, even after a failed write. The null
    // keeps the first error as the reported one.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return decoded(pixbuf, error);
}

Decoded GdkImageDecoder::decode_file(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  return decoded(pixbuf, error);
}

}  // namespace quillspan::host::gtk
