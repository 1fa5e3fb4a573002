// Serving one request of the webview on the application's custom scheme from
// the asset store. Pure: no GTK, no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_store.h"

namespace quillspan::assets {

inline constexpr std::string_view kEditorPage = "index.html";
inline constexpr std::string_view kMarkupExtension = ".html";

struct AssetResponse {
  int status;                                          // 200, or 500 when nothing was found
  std::string content_type;                            // of the requested path (not the fallback)
  std::optional<std::string> content_security_policy;  // only when the file served ends ".html"
  std::vector<std::uint8_t> body;                      // the decompressed file, or the error text
};

// The path of the store that a request URL asks for: the URL cut at the first
// "?" or "#", the `origin` (e.g. "quillspan://localhost") removed (a URL not
// starting with it asks for nothing), one leading "/" removed, and an empty
// result replaced by the editor page "index.html".
std::string requested_asset_path(std::string_view url, std::string_view origin);

// Answers one request: tries the requested path, then path + ".html", then
// path + "/index.html", then "index.html", and serves the first that exists
// with status 200, the content type of the requested path and, for markup,
// the header value `csp` unchanged. When none exists (or its stream is
// corrupt) the answer is status 500 with a short text body naming the path.
AssetResponse serve_asset_request(const AssetTable& table, std::string_view url, std::string_view origin,
                                  std::string_view csp);

}  // namespace quillspan::assets
