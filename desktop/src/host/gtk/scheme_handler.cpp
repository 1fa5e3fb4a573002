#include "scheme_handler.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app_origin.h"
#include "asset_request.h"
#include "startup_trace.h"

namespace quillspan::host {
namespace {

struct SchemeState {
  const assets::AssetTable* table;
  std::string policy;
};

// "serve <status> <bytes> <ms spent> <path>", the path without the origin.
void trace_served(std::string_view uri, int status, std::size_t bytes, double started) {
  if (uri.starts_with(kAppOrigin)) uri.remove_prefix(kAppOrigin.size());
  char spent[32];
  std::snprintf(spent, sizeof spent, "%.2f", ms_since_process_start() - started);
  trace_startup("serve " + std::to_string(status) + " " + std::to_string(bytes) + " " + spent + " " + std::string(uri));
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const SchemeState*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const double started = startup_trace_enabled() ? ms_since_process_start() : 0;
  assets::AssetResponse answer = assets::serve_asset_request(*state->table, uri, kAppOrigin, state->policy);

  // The body is handed to GIO without a copy; the bytes object owns it.
  auto* body = new std::vector<uint8_t>(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, guint(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (answer.content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership

  webkit_uri_scheme_request_finish_with_response(request, response);
  if (startup_trace_enabled()) trace_served(uri, answer.status, g_bytes_get_size(bytes), started);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const assets::AssetTable& table,
                         const std::string& content_security_policy) {
  const std::string scheme(kAppScheme);
  auto* state = new SchemeState{&table, content_security_policy};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quillspan::host
