// Serves the embedded asset store on the application's custom scheme, and
// the documents of document windows each on an origin of its own.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace quillspan::assets {
struct AssetTable;
}

namespace quillspan::host {

// Registers the scheme on `context` as secure and CORS-enabled, so module
// workers, fetch and WebCrypto behave as on an https origin. The table and
// the policy text must outlive the context.
void register_app_scheme(WebKitWebContext* context, const assets::AssetTable& table,
                         const std::string& content_security_policy);

// The scheme of document windows: every document gets its own host name, so
// its origin is neither the editor's nor another document's.
inline constexpr std::string_view kDocumentScheme = "quillspan-document";

// Registers the document scheme on `context`. Only published documents are
// served; any other address of the scheme fails as not found.
void register_document_scheme(WebKitWebContext* context);

// Keeps `bytes` (with their content type) for as long as `view` lives and
// answers the address, on a new origin, that serves them. Main thread only.
std::string publish_document(WebKitWebView* view, GBytes* bytes, const std::string& content_type);

}  // namespace quillspan::host
