// The update service's HTTP client over libcurl, which it loads on its
// first request (curl_library.h).
#pragma once

#include "http_client.h"

namespace quillspan::update {

// HTTPS only, also after redirects (which it follows); certificates are
// checked against the system's CAs or the request's CA file. Safe to use
// from several threads at once: every request has its own handle.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient();
  commands::Outcome<long> get(const HttpRequest& request, const HttpBodyHandler& handler) override;
};

}  // namespace quillspan::update
