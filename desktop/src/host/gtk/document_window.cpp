#include "document_window.h"

#include <string_view>

#include "scheme_handler.h"

namespace quillspan::host {
namespace {

constexpr const char* k_document_address = "quillspan-document-address";
constexpr const char* k_fetch_world = "quillspan-document-fetch";
constexpr std::string_view k_fallback_type = "application/octet-stream";

// Runs first in a document window's page, in the document world: the
// page's own scripts start with no opener, and only this world keeps it.
constexpr std::string_view k_document_world_script = R"JS((() => {
  if (location.protocol !== "@SCHEME@:") return;
  const opener = window.opener;
  window.opener = null;
  Object.defineProperty(window, "__quillspanOpener", { value: opener });
})();)JS";

// Runs in the opener's page, in the host's own script world: the document's
// bytes as base64 text (the form a script result crosses to the host in)
// and its type.
constexpr const char* k_fetch_script = R"JS(
const response = await fetch(address);
if (!response.ok) throw new Error("status " + response.status);
const blob = await response.blob();
if (blob.size > limit) throw new Error("the document is larger than " + limit + " bytes");
const bytes = new Uint8Array(await blob.arrayBuffer());
let text = "";
for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
return { type: blob.type, bytes: btoa(text) };)JS";

// A content type is passed on only in its plain form (type/subtype and
// parameters of ordinary characters); anything else is served as bytes.
std::string plain_content_type(const std::string& type) {
  if (type.empty() || type.size() > 200) return std::string(k_fallback_type);
  for (const char c : type) {
    const bool plain = g_ascii_isalnum(c) || std::string_view("/+-.;=_ ").find(c) != std::string_view::npos;
    if (!plain) return std::string(k_fallback_type);
  }
  return type;
}

// A document window shows the one document published for it (and the blank
// page before it): it can never navigate itself to the editor's own pages,
// nor to the address it was opened on, nor anywhere else.
gboolean on_document_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto* published = static_cast<const char*>(g_object_get_data(G_OBJECT(view), k_document_address));
  if (uri == "about:blank" || (published && uri == published)) return FALSE;
  // Before its document is published, the request is the address it was
  // opened on, whose bytes are on their way.
  if (published) g_message("refused a document window's navigation to %s", uri.c_str());
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_document_fetched(GObject* source, GAsyncResult* result, gpointer data) {
  auto* weak = static_cast<GWeakRef*>(data);
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(weak));
  g_weak_ref_clear(weak);
  delete weak;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  GBytes* bytes = nullptr;
  std::string type;
  if (value && jsc_value_is_object(value)) {
    JSCValue* text = jsc_value_object_get_property(value, "bytes");
    JSCValue* kind = jsc_value_object_get_property(value, "type");
    if (jsc_value_is_string(text)) {
      gchar* encoded = jsc_value_to_string(text);
      gsize length = 0;
      guchar* decoded = g_base64_decode(encoded, &length);
      g_free(encoded);
      bytes = g_bytes_new_take(decoded, length);
    }
    if (jsc_value_is_string(kind)) {
      gchar* name = jsc_value_to_string(kind);
      type = name;
      g_free(name);
    }
    g_object_unref(text);
    g_object_unref(kind);
  }
  if (value) g_object_unref(value);
  if (view && bytes) {
    const std::string address = publish_document(view, bytes, plain_content_type(type));
    g_object_set_data_full(G_OBJECT(view), k_document_address, g_strdup(address.c_str()), g_free);
    webkit_web_view_load_uri(view, address.c_str());
  } else if (view) {
    g_warning("a document window stays empty: its document could not be read (%s)",
              error ? error->message : "no bytes");
  }
  if (bytes) g_bytes_unref(bytes);
  g_clear_error(&error);
  if (view) g_object_unref(view);
}

}  // namespace

void install_document_world(WebKitUserContentManager* content) {
  std::string source(k_document_world_script);
  const std::string_view mark = "@SCHEME@";
  source.replace(source.find(mark), mark.size(), kDocumentScheme);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, k_document_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

WebKitWebView* create_document_view(WebKitWebView* opener, const std::string& address) {
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_document_policy), nullptr);

  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "address", g_variant_new_string(address.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "limit", g_variant_new_double(double(k_document_window_limit)));
  auto* weak = new GWeakRef;
  g_weak_ref_init(weak, view);
  webkit_web_view_call_async_javascript_function(opener, k_fetch_script, -1, g_variant_builder_end(&arguments),
                                                 k_fetch_world, nullptr, nullptr, on_document_fetched, weak);
  return view;
}

}  // namespace quillspan::host
