#include "asset_request.h"

#include <array>

#include "content_type.h"

namespace quillspan::assets {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusError = 500;
constexpr std::string_view kErrorType = "text/plain";

std::vector<std::uint8_t> text_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace

std::string requested_asset_path(std::string_view url, std::string_view origin) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path = url.starts_with(origin) ? url.substr(origin.size()) : std::string_view{};
  if (path.starts_with('/')) path.remove_prefix(1);
  // Empty after removing the "/" too: "quillspan://localhost/" is the page
  // itself and must be typed as markup, like the bare origin.
  if (path.empty()) return std::string(kEditorPage);
  return std::string(path);
}

AssetResponse serve_asset_request(const AssetTable& table, std::string_view url, std::string_view origin,
                                  std::string_view csp) {
  const std::string path = requested_asset_path(url, origin);
  const std::array<std::string, 4> candidates = {
      path,
      path + std::string(kMarkupExtension),
      path + "/" + std::string(kEditorPage),
      std::string(kEditorPage),
  };
  for (const std::string& candidate : candidates) {
    const AssetEntry* entry = find_asset(table, candidate);
    if (!entry) continue;
    std::optional<std::vector<std::uint8_t>> contents = decompress_asset(*entry);
    // A corrupt stream is treated as missing, so a later key may still serve.
    if (!contents) continue;
    AssetResponse response{kStatusOk, std::string(content_type_for(path, *contents)), std::nullopt,
                           std::move(*contents)};
    if (candidate.ends_with(kMarkupExtension)) response.content_security_policy = std::string(csp);
    return response;
  }
  return AssetResponse{kStatusError, std::string(kErrorType), std::nullopt, text_bytes("asset not found: /" + path)};
}

}  // namespace quillspan::assets
