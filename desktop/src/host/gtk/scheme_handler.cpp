#include "scheme_handler.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/app_origin.h"
#include "asset_request.h"
#include "bridge/byte_call.h"
#include "host/startup_trace.h"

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

// A call that carries bytes may hold a large document; past this it is
// refused before anything is read.
constexpr std::uint64_t k_max_byte_call = std::uint64_t(4) << 30;

std::unordered_map<WebKitWebView*, platform::ByteCallHandler>& byte_call_handlers() {
  static std::unordered_map<WebKitWebView*, platform::ByteCallHandler> handlers;
  return handlers;
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& why) {
  std::fprintf(stderr, "quillspan: byte call refused: %s\n", why.c_str());
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Finishes `request` with `answer` as its body; the bytes object owns the text.
void finish_with_answer(WebKitURISchemeRequest* request, std::string answer) {
  auto* body = new std::string(std::move(answer));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Reads exactly `size` bytes of the request's body; nothing when it holds
// another number of bytes or cannot be read.
std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request, std::uint64_t size) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::vector<std::uint8_t> body;
  if (!stream) {
    if (size == 0) return body;
    return std::nullopt;
  }
  body.resize(size);
  gsize read = 0;
  gboolean ok = g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr, nullptr);
  std::uint8_t extra = 0;
  gsize more = 0;
  if (ok && read == size) ok = g_input_stream_read_all(stream, &extra, 1, &more, nullptr, nullptr);
  g_object_unref(stream);
  if (!ok || read != size || more != 0) return std::nullopt;
  return body;
}

// A call that carries bytes: checked to come from a view that takes them,
// on the application's origin, then handed to that view's handler, which
// answers it later (the request is kept until then).
void serve_byte_call(WebKitURISchemeRequest* request) {
  if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) != "POST")
    return finish_with_error(request, "byte calls are posted");
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto handler = byte_call_handlers().find(view);
  if (!view || handler == byte_call_handlers().end()) return finish_with_error(request, "the view takes no byte calls");
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* call = headers ? soup_message_headers_get_one(headers, bridge::k_byte_call_header) : nullptr;
  if (!call) return finish_with_error(request, "no call header");
  const auto size = bridge::announced_body_size(call);
  if (!size || *size > k_max_byte_call) return finish_with_error(request, "the call announces no usable body size");
  auto body = read_body(request, *size);
  if (!body) return finish_with_error(request, "the body does not hold the announced bytes");

  const char* shown = webkit_web_view_get_uri(view);
  // Only the application's own origin may send: the bridge refuses a call
  // whose source is not the main frame of the editor's page, and only the
  // editor's top frame holds the key the call must carry.
  // WebKitGTK sends no Origin header on its own scheme's same-origin posts;
  // one that names another origin is refused.
  const bool from_app = !origin || std::string_view(origin) == kAppOrigin;
  auto kept = std::shared_ptr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), g_object_unref);
  handler->second(
      platform::ByteCall{call, std::move(*body), platform::MessageSource{from_app, shown ? shown : ""},
                         [kept](std::string answer) { finish_with_answer(kept.get(), std::move(answer)); }});
}

void forget_byte_call_handler(gpointer, GObject* view) {
  byte_call_handlers().erase(reinterpret_cast<WebKitWebView*>(view));
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  if (const char* path = webkit_uri_scheme_request_get_path(request);
      path && std::string_view(path) == bridge::k_byte_call_path)
    return serve_byte_call(request);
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

// A document window's bytes, under the host name of its address.
struct PublishedDocument {
  GBytes* bytes;
  std::string content_type;
};

std::unordered_map<std::string, PublishedDocument>& published_documents() {
  static std::unordered_map<std::string, PublishedDocument> documents;
  return documents;
}

constexpr std::string_view k_document_path = "/";

// What a document window may load: its document, pictures and styles from
// itself or inline data, and WebKit's own PDF viewer in a frame. No script
// of the document runs, and it connects, embeds and submits nowhere.
constexpr const char* k_document_policy =
    "default-src 'none'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "media-src 'self' data: blob:; frame-src webkit-pdfjs-viewer:; object-src 'none'; base-uri 'none'; "
    "form-action 'none'";

// The host name of a document address, or nothing when `uri` is not one.
std::string_view document_host(std::string_view uri) {
  const std::string prefix = std::string(kDocumentScheme) + "://";
  if (!uri.starts_with(prefix)) return {};
  uri.remove_prefix(prefix.size());
  const auto slash = uri.find('/');
  if (slash == std::string_view::npos || uri.substr(slash) != k_document_path) return {};
  return uri.substr(0, slash);
}

void serve_document(WebKitURISchemeRequest* request, gpointer) {
  const auto found = published_documents().find(std::string(document_host(webkit_uri_scheme_request_get_uri(request))));
  if (found == published_documents().end()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such document");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const PublishedDocument& document = found->second;
  GInputStream* stream = g_memory_input_stream_new_from_bytes(document.bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(document.bytes)));
  webkit_uri_scheme_response_set_content_type(response, document.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", document.content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", k_document_policy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void forget_document(gpointer host, GObject*) {
  auto* name = static_cast<std::string*>(host);
  if (const auto found = published_documents().find(*name); found != published_documents().end()) {
    g_bytes_unref(found->second.bytes);
    published_documents().erase(found);
  }
  delete name;
}

}  // namespace

void set_byte_call_handler(WebKitWebView* view, platform::ByteCallHandler handler) {
  if (!byte_call_handlers().contains(view)) g_object_weak_ref(G_OBJECT(view), forget_byte_call_handler, nullptr);
  byte_call_handlers()[view] = std::move(handler);
}

void register_document_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, std::string(kDocumentScheme).c_str(), serve_document, nullptr,
                                         nullptr);
}

std::string publish_document(WebKitWebView* view, GBytes* bytes, const std::string& content_type) {
  // A random host name: a new origin for every document.
  gchar* uuid = g_uuid_string_random();
  std::string host;
  for (const char* c = uuid; *c; ++c)
    if (*c != '-') host.push_back(*c);
  g_free(uuid);
  published_documents()[host] = PublishedDocument{g_bytes_ref(bytes), content_type};
  g_object_weak_ref(G_OBJECT(view), forget_document, new std::string(host));
  return std::string(kDocumentScheme) + "://" + host + std::string(k_document_path);
}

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
