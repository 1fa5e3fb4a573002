#include "content_type.h"

#include <array>
#include <cstddef>

namespace quillspan::assets {
namespace {

// One signature: `magic` at `offset`; 0x100 in `magic` matches any byte.
constexpr std::uint16_t kAny = 0x100;

constexpr std::size_t kMaxMagic = 12;

struct Signature {
  std::string_view type;
  std::size_t offset;
  std::size_t length;
  std::array<std::uint16_t, kMaxMagic> magic;
};

template <typename... Bytes>
constexpr Signature signature(std::string_view type, std::size_t offset, Bytes... bytes) {
  static_assert(sizeof...(bytes) <= kMaxMagic);
  return Signature{type, offset, sizeof...(bytes), {static_cast<std::uint16_t>(bytes)...}};
}

// The usual file signatures of the web's image, font, archive and media
// formats. Each is long enough that no text file of the front end starts with
// it (a text file beginning "BM" is no bitmap: the bitmap's reserved bytes
// 6-9 are required to be zero).
constexpr std::array kSignatures = {
    signature("image/png", 0, 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a),
    signature("image/jpeg", 0, 0xff, 0xd8, 0xff),
    signature("image/gif", 0, 'G', 'I', 'F', '8'),
    signature("image/webp", 0, 'R', 'I', 'F', 'F', kAny, kAny, kAny, kAny, 'W', 'E', 'B', 'P'),
    signature("image/bmp", 0, 'B', 'M', kAny, kAny, kAny, kAny, 0, 0, 0, 0),
    signature("image/vnd.microsoft.icon", 0, 0x00, 0x00, 0x01, 0x00),
    signature("font/ttf", 0, 0x00, 0x01, 0x00, 0x00, 0x00),
    signature("font/otf", 0, 'O', 'T', 'T', 'O', 0x00),
    signature("font/woff", 0, 'w', 'O', 'F', 'F'),
    signature("font/woff2", 0, 'w', 'O', 'F', '2'),
    signature("application/zip", 0, 'P', 'K', 0x03, 0x04),
    signature("application/gzip", 0, 0x1f, 0x8b, 0x08),
    signature("application/pdf", 0, '%', 'P', 'D', 'F', '-'),
    signature("application/wasm", 0, 0x00, 'a', 's', 'm'),
    signature("video/mp4", 4, 'f', 't', 'y', 'p'),
    signature("video/webm", 0, 0x1a, 0x45, 0xdf, 0xa3),
    signature("audio/ogg", 0, 'O', 'g', 'g', 'S'),
    signature("audio/mpeg", 0, 'I', 'D', '3'),
    signature("audio/x-wav", 0, 'R', 'I', 'F', 'F', kAny, kAny, kAny, kAny, 'W', 'A', 'V', 'E'),
    signature("audio/x-flac", 0, 'f', 'L', 'a', 'C'),
};

bool matches(const Signature& signature, std::span<const std::uint8_t> contents) {
  if (contents.size() < signature.offset + signature.length) return false;
  for (std::size_t i = 0; i < signature.length; ++i) {
    const std::uint16_t expected = signature.magic[i];
    if (expected != kAny && contents[signature.offset + i] != expected) return false;
  }
  return true;
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// The extension table. Markup and any other extension give text/html.
constexpr std::array kExtensions = {
    ExtensionType{"js", kScriptType},
    ExtensionType{"mjs", kScriptType},
    ExtensionType{"css", kStyleType},
    ExtensionType{"less", kStyleType},
    ExtensionType{"sass", kStyleType},
    ExtensionType{"styl", kStyleType},
    ExtensionType{"html", kMarkupType},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"txt", "text/plain"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"bin", kOctetStreamType},
};

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> contents) {
  for (const Signature& signature : kSignatures)
    if (matches(signature, contents)) return signature.type;
  return std::nullopt;
}

std::string_view content_type_from_extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return kOctetStreamType;
  const std::string_view extension = path.substr(dot + 1);
  for (const ExtensionType& entry : kExtensions)
    if (entry.extension == extension) return entry.type;
  return kMarkupType;
}

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> contents) {
  if (!path.ends_with(".svg")) {
    // No signature names plain text, so a match is always a binary format.
    if (std::optional<std::string_view> sniffed = sniff_content_type(contents)) return *sniffed;
  }
  return content_type_from_extension(path);
}

}  // namespace quillspan::assets
