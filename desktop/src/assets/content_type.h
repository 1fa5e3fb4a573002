// Content types of served files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillspan::assets {

inline constexpr std::string_view kScriptType = "text/javascript";
inline constexpr std::string_view kStyleType = "text/css";
inline constexpr std::string_view kMarkupType = "text/html";
inline constexpr std::string_view kOctetStreamType = "application/octet-stream";

// The type that a well-known file signature at the start of `contents` names
// (images, fonts, archives, media), or none. Text formats have no signature
// here, so text always falls through to the extension table.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> contents);

// The type that the extension of `path` names: what follows the last "." of
// the whole path, compared case-sensitively; no "." at all means no extension
// ("application/octet-stream"); an extension outside the table is "text/html".
std::string_view content_type_from_extension(std::string_view path);

// The type served for `contents` requested as `path`: the signature first,
// except for paths ending ".svg" (SVG is text and must stay image/svg+xml),
// then the extension table.
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> contents);

}  // namespace quillspan::assets
