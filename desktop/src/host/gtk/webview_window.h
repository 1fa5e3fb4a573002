// One top-level window holding a webview that shows a page of the asset store.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "platform/script_host.h"
#include "host/window_options.h"

namespace quillspan::host {

class WebviewWindow final : public platform::ScriptHost {
 public:
  // Creates the window and its webview on `context`; nothing is shown or
  // loaded until load_page(). `automated` marks the webview as driven by a
  // WebDriver session.
  WebviewWindow(WebKitWebContext* context, const WindowOptions& options, bool automated);
  ~WebviewWindow() override;
  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;

  const std::string& label() const override { return m_options.label; }
  void add_user_script(std::string source) override;
  void add_message_handler(std::string name, platform::MessageHandler handler) override;
  void add_byte_call_handler(platform::ByteCallHandler handler) override;
  void evaluate_script(const std::string& source) override;

  void set_icon(int width, int height, std::span<const uint8_t> rgba);
  // Shows the window and loads its configured page from the app origin.
  void load_page();

  GtkWindow* gtk_window() const { return m_window; }
  WebKitWebView* web_view() const { return m_view; }

 private:
  void apply_geometry();
  void connect_signals();

  WindowOptions m_options;
  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  WebKitUserContentManager* m_content = nullptr;
};

}  // namespace quillspan::host
