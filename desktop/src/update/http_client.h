// The one kind of HTTP request the update service makes: a GET whose body
// is handed over piece by piece.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/outcome.h"
#include "transfer_limits.h"

namespace quillspan::update {

struct HttpRequest {
  std::string url;
  std::string accept;      // the "Accept" header
  std::string user_agent;  // the "User-Agent" header
  std::string ca_file;     // extra trusted CA certificates; empty: the system's
  long connect_timeout_seconds = 30;
  long stall_seconds = 60;  // receiving nothing for this long ends the request
};

struct HttpBodyHandler {
  // Called once, when the headers of the final response (after redirects)
  // have arrived, with its status and "Content-Length" (nothing when the
  // response has none). Answering false ends the request without its body.
  std::function<bool(long status, std::optional<std::uint64_t> content_length)> on_headers;
  // Called for every piece of the body, in order. Answering false ends the
  // request (a body over its bound, a file that cannot be written).
  std::function<bool(std::string_view piece)> on_piece;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends `request` over HTTPS and feeds the response to `handler`.
  // Answers the final status, also when `on_headers` ended the request, or
  // the transport's error text.
  virtual commands::Outcome<long> get(const HttpRequest& request, const HttpBodyHandler& handler) = 0;
};

}  // namespace quillspan::update
