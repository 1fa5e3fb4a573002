#include "webview_window.h"

#include <memory>
#include <string_view>

#include "host/app_origin.h"
#include "byte_channel.h"
#include "close_path.h"
#include "document_window.h"
#include "file_chooser.h"
#include "gpu_probe.h"
#include "navigation_guard.h"
#include "scheme_handler.h"
#include "web_process_recovery.h"

namespace quillspan::host {
namespace {

// Message handlers live in this script world only: the page's own world,
// and every document window that shares this content manager, have no
// `webkit.messageHandlers` entry of ours. The relay below, in the same
// world, hands them what the editor's page dispatches.
constexpr const char* k_bridge_world = "quillspan-bridge";

// Installed in the bridge world of the main frame: on the editor's own
// origin only, a CustomEvent named like the handler on the document, whose
// detail is JSON text, is posted to the handler.
constexpr std::string_view k_relay_script = R"JS((() => {
  if (location.origin !== "@ORIGIN@") return;
  const handler = window.webkit.messageHandlers["@NAME@"];
  document.addEventListener("@NAME@", (event) => {
    if (typeof event.detail === "string") handler.postMessage(event.detail);
  });
})();)JS";

void replace_all(std::string& text, std::string_view mark, std::string_view value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
}

std::string relay_script(const std::string& name) {
  std::string script(k_relay_script);
  replace_all(script, "@ORIGIN@", kAppOrigin);
  replace_all(script, "@NAME@", name);
  return script;
}

struct MessageHandler {
  platform::MessageHandler callback;
  WebKitWebView* view = nullptr;
};

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* handler = static_cast<MessageHandler*>(data);
  // The bridge judges the sender from what the view shows. WebKitGTK's
  // message signal names no frame; the host scripts, and with them the
  // invoke key, are injected into the top frame only.
  const char* shown = webkit_web_view_get_uri(handler->view);
  const platform::MessageSource source{true, shown ? shown : ""};
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  if (!text) return;
  std::string json(text);
  g_free(text);
  handler->callback(json, source);
}

}  // namespace

WebviewWindow::WebviewWindow(WebKitWebContext* context, const WindowOptions& options, bool automated)
    : m_options(options) {
  m_content = webkit_user_content_manager_new();
  install_document_world(m_content);
  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", m_content,
                                        "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
  g_object_ref_sink(m_view);

  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, options.devtools ? TRUE : FALSE);
  // Scripts may open windows without a click: Print opens its document
  // window once the export has finished, well after the click's activation
  // has expired. Every request still passes the new-window judge ("create").
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // Under a WebDriver session the page's console goes to standard output,
  // where desktop tests look for errors and policy violations.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automated ? TRUE : FALSE);
  // With no GPU, GL compositing runs in Mesa's software rasteriser: a turning
  // spinner alone then keeps several cores busy. Plain software painting
  // draws the same pixels at a small fraction of that cost.
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(m_window, options.title.c_str());
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  apply_geometry();
  connect_signals();
}

WebviewWindow::~WebviewWindow() {
  g_clear_object(&m_view);
  g_clear_object(&m_content);
}

void WebviewWindow::apply_geometry() {
  gtk_window_set_default_size(m_window, m_options.width, m_options.height);
  gtk_window_set_resizable(m_window, m_options.resizable);
  gtk_window_set_decorated(m_window, m_options.decorations);
  if (m_options.min_width > 0 || m_options.min_height > 0) {
    // The size request keeps GTK itself from shrinking the window below the
    // minimum; the hints tell the window manager.
    gtk_widget_set_size_request(GTK_WIDGET(m_view), m_options.min_width, m_options.min_height);
    GdkGeometry hints{};
    hints.min_width = m_options.min_width;
    hints.min_height = m_options.min_height;
    gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (m_options.center) gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
  if (m_options.maximized) gtk_window_maximize(m_window);
  if (m_options.fullscreen) gtk_window_fullscreen(m_window);
}

void WebviewWindow::connect_signals() {
  install_navigation_guard(m_view);
  install_file_chooser(m_view, m_window);
  install_close_path(m_window, m_view);
  install_web_process_recovery(m_view);
  // Drags are left to the webview: with drag-and-drop interception off, files
  // dropped on the page arrive as ordinary DOM drop events.
}

void WebviewWindow::set_icon(int width, int height, std::span<const uint8_t> rgba) {
  if (rgba.size() != size_t(width) * size_t(height) * 4) return;
  GdkPixbuf* icon =
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4, nullptr, nullptr);
  gtk_window_set_icon(m_window, icon);
  g_object_unref(icon);
}

void WebviewWindow::add_user_script(std::string source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(m_content, script);
  webkit_user_script_unref(script);
}

void WebviewWindow::add_message_handler(std::string name, platform::MessageHandler handler) {
  auto* state = new MessageHandler{std::move(handler), m_view};
  std::string signal = "script-message-received::" + name;
  g_signal_connect_data(
      m_content, signal.c_str(), G_CALLBACK(on_script_message), state,
      [](gpointer p, GClosure*) { delete static_cast<MessageHandler*>(p); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_in_world(m_content, name.c_str(), k_bridge_world);
  const std::string relay = relay_script(name);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, k_bridge_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(m_content, script);
  webkit_user_script_unref(script);
}

void WebviewWindow::add_byte_call_handler(platform::ByteCallHandler handler) {
  set_byte_call_handler(m_view, std::move(handler));
}

void WebviewWindow::evaluate_script(const std::string& source) {
  webkit_web_view_evaluate_javascript(m_view, source.c_str(), gssize(source.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void WebviewWindow::load_page() {
  std::string uri = std::string(kAppOrigin) + "/" + m_options.url;
  webkit_web_view_load_uri(m_view, uri.c_str());
  if (m_options.visible) gtk_widget_show_all(GTK_WIDGET(m_window));
  if (m_options.focus) gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

}  // namespace quillspan::host
