// Serves the embedded asset store on the application's custom scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quillspan::assets {
struct AssetTable;
}

namespace quillspan::host {

// Registers the scheme on `context` as secure and CORS-enabled, so module
// workers, fetch and WebCrypto behave as on an https origin. The table and
// the policy text must outlive the context.
void register_app_scheme(WebKitWebContext* context, const assets::AssetTable& table,
                         const std::string& content_security_policy);

}  // namespace quillspan::host
