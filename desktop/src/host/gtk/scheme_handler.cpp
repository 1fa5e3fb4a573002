/*
 * Answers WebKit's requests on two custom schemes. On the application's scheme, serve asks the
 * asset table for a response and attaches the status, type and policy it gets. On the document
 * scheme, serve_document looks the address's host name up in a process-wide map that
 * publish_document fills and forget_document empties when the view goes away. Both wrap the bytes
 * in a memory stream, which holds its own reference, so a response can still be read after the
 * handler has returned. A document has to be published before its address is loaded.
 */
#include "scheme_handler.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <cstdio>
#include <vector>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/app_origin.h"
#include "asset_request.h"
#include "host/startup_trace.h"

namespace quillspan::host {
namespace {

// Handed to WebKit as the handler's data and deleted by the destroy callback given at
// registration. It copies the policy but only points at the table.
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
  // The 0 is never used: the trace at the end depends on the same flag, which is fixed at its
  // first reading.
  const double started = startup_trace_enabled() ? ms_since_process_start() : 0;
  assets::AssetResponse answer = assets::serve_asset_request(*state->table, uri, kAppOrigin, state->policy);

  // The body is handed to GIO without a copy; the bytes object owns it.
  auto* body = new std::vector<uint8_t>(std::move(answer.body));
  // Moving the body into a heap vector lets it outlive this call. The callback deletes the vector
  // once the last reference to the bytes is gone, be it this function's or the stream's.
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
  // Traced before the releases below, as the size is read from `bytes`.
  if (startup_trace_enabled()) trace_served(uri, answer.status, g_bytes_get_size(bytes), started);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A document window's bytes, under the host name of its address.
struct PublishedDocument {
  // One reference held by the map, released in forget_document.
  GBytes* bytes;
  std::string content_type;
};

// Shared by publishing, serving and forgetting. Nothing locks it, so all three have to run on the
// same thread.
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
  // An address that is not a document's turns into an empty key. publish_document never stores
  // one, so malformed and unknown addresses both end in the not-found branch.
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

// Weak-reference callback, run while the view is being disposed of, so it works from the host name
// alone and leaves the object untouched. A stream still being read keeps the bytes alive after the
// map lets go of them.
void forget_document(gpointer host, GObject*) {
  auto* name = static_cast<std::string*>(host);
  if (const auto found = published_documents().find(*name); found != published_documents().end()) {
    g_bytes_unref(found->second.bytes);
    published_documents().erase(found);
  }
  delete name;
}

}  // namespace

void register_document_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, std::string(kDocumentScheme).c_str(), serve_document, nullptr,
                                         nullptr);
}

std::string publish_document(WebKitWebView* view, GBytes* bytes, const std::string& content_type) {
  // A random host name: a new origin for every document.
  gchar* uuid = g_uuid_string_random();
  std::string host;
  // Dropping the hyphens leaves 32 hexadecimal digits as the host name.
  for (const char* c = uuid; *c; ++c)
    if (*c != '-') host.push_back(*c);
  g_free(uuid);
  // Takes a reference of its own; the caller keeps, and still has to release, the one it came
  // with.
  published_documents()[host] = PublishedDocument{g_bytes_ref(bytes), content_type};
  // Ties the entry to the view's life. The callback gets its own heap copy of the key and deletes
  // it.
  g_object_weak_ref(G_OBJECT(view), forget_document, new std::string(host));
  return std::string(kDocumentScheme) + "://" + host + std::string(k_document_path);
}

void register_app_scheme(WebKitWebContext* context, const assets::AssetTable& table,
                         const std::string& content_security_policy) {
  const std::string scheme(kAppScheme);
  auto* state = new SchemeState{&table, content_security_policy};
  // From here the context owns `state` and frees it through the callback.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quillspan::host
