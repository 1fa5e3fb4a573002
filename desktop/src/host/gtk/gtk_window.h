// The main window's facts and changes for the window and webview families,
// read from GTK.
#pragma once

#include <gtk/gtk.h>

#include "platform/window.h"

namespace quillspan::host::gtk {

class GtkPlatformWindow final : public platform::Window {
 public:
  // `window` holds `view`; both must outlive this object.
  GtkPlatformWindow(GtkWindow* window, GtkWidget* view) : m_window(window), m_view(view) {}

  platform::Size inner_size() const override;
  platform::Point inner_position() const override;
  platform::Rect outer_frame() const override;
  int scale_factor() const override;
  platform::Point cursor_position() const override;
  bool has(platform::WindowTrait trait) const override;
  std::string title() const override;
  bool prefers_dark_theme() const override;
  void set_maximized(bool maximized) override;
  std::vector<platform::Monitor> monitors() const override;
  std::optional<platform::Monitor> current_monitor() const override;
  std::optional<platform::Monitor> primary_monitor() const override;
  platform::Rect webview_area() const override;

 private:
  bool has_state(GdkWindowState state) const;

  GtkWindow* m_window;
  GtkWidget* m_view;
};

}  // namespace quillspan::host::gtk
