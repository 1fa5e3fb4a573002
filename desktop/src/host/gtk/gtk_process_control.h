// Exit and restart of the GTK program.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/process_control.h"

namespace quillspan::host::gtk {

class GtkProcessControl final : public platform::ProcessControl {
 public:
  // `view` is the main window's webview, whose close path a restart asks.
  explicit GtkProcessControl(WebKitWebView* view) : m_view(view) {}

  // Buffered output is flushed; the web processes notice and end themselves.
  void exit_now(int code) override;
  bool can_run(const std::string& program) const override;
  // Leaving hides the window and, from the main loop after the close
  // signal, closes every window, lets GTK finish with them and execs
  // `program` with no arguments, handing on only the standard streams.
  void close_and_run(const std::string& program, std::function<void()> stayed) override;

 private:
  WebKitWebView* m_view;
};

}  // namespace quillspan::host::gtk
