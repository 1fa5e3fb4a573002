/*
 * Answers questions about one window by asking GTK and GDK anew on each call, so no value is
 * cached here. State bits, origin and frame belong to the GdkWindow, which exists only once the
 * widget is realized; before that these getters give false or zeros, and current_monitor gives
 * nullopt. The monitor getters share monitor_of, which copies a GdkMonitor into a plain struct.
 * Only set_maximized changes the window.
 */
#include "gtk_window.h"

namespace quillspan::host::gtk {
namespace {

using platform::Monitor;
using platform::WindowTrait;

std::optional<Monitor> monitor_of(GdkMonitor* monitor) {
  // A display may have no primary monitor, so null is an ordinary answer from GDK.
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  Monitor result;
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  // GDK gives geometry in application pixels: a 3840x2160 panel at scale 2 is reported as
  // 1920x1080, with scale_factor 2 beside it.
  result.area = {area.x, area.y, area.width, area.height};
  result.scale_factor = gdk_monitor_get_scale_factor(monitor);
  return result;
}

}  // namespace

bool GtkPlatformWindow::has_state(GdkWindowState state) const {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window));
  return gdk_window && (gdk_window_get_state(gdk_window) & state) != 0;
}

// GTK leaves client-side decorations, such as a custom title bar, out of this size.
platform::Size GtkPlatformWindow::inner_size() const {
  int width = 0, height = 0;
  gtk_window_get_size(m_window, &width, &height);
  return {width, height};
}

platform::Point GtkPlatformWindow::inner_position() const {
  int x = 0, y = 0;
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window))) gdk_window_get_origin(gdk_window, &x, &y);
  return {x, y};
}

// Takes in the title bar and borders drawn by the window manager, which inner_size and
// inner_position leave out.
platform::Rect GtkPlatformWindow::outer_frame() const {
  GdkRectangle frame{};
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window)))
    gdk_window_get_frame_extents(gdk_window, &frame);
  return {frame.x, frame.y, frame.width, frame.height};
}

int GtkPlatformWindow::scale_factor() const {
  return gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
}

// Under X11 this and inner_position both use root window coordinates, so their difference is the
// pointer's place in the window: pointer 500,300 and origin 400,200 give 100,100.
platform::Point GtkPlatformWindow::cursor_position() const {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(m_window)));
  int x = 0, y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  return {x, y};
}

bool GtkPlatformWindow::has(WindowTrait trait) const {
  switch (trait) {
    case WindowTrait::always_on_top:
      return has_state(GDK_WINDOW_STATE_ABOVE);
    case WindowTrait::closable:
      return gtk_window_get_deletable(m_window) != FALSE;
    case WindowTrait::decorated:
      return gtk_window_get_decorated(m_window) != FALSE;
    case WindowTrait::enabled:
      return gtk_widget_get_sensitive(GTK_WIDGET(m_window)) != FALSE;
    case WindowTrait::focused:
      return gtk_window_has_toplevel_focus(m_window) != FALSE;
    case WindowTrait::fullscreen:
      return has_state(GDK_WINDOW_STATE_FULLSCREEN);
    // GTK keeps no separate maximizable flag, so both traits follow resizable and cannot differ.
    case WindowTrait::maximizable:
    case WindowTrait::resizable:
      return gtk_window_get_resizable(m_window) != FALSE;
    case WindowTrait::maximized:
      return gtk_window_is_maximized(m_window) != FALSE;
    // GTK has no getter for this, so the type hint stands in: a window hinted as normal counts as
    // minimizable, one hinted as a dialog does not.
    case WindowTrait::minimizable:
      return gtk_window_get_type_hint(m_window) == GDK_WINDOW_TYPE_HINT_NORMAL;
    case WindowTrait::minimized:
      return has_state(GDK_WINDOW_STATE_ICONIFIED);
    case WindowTrait::visible:
      return gtk_widget_get_visible(GTK_WIDGET(m_window)) != FALSE;
  }
  return false;
}

std::string GtkPlatformWindow::title() const {
  const char* title = gtk_window_get_title(m_window);
  // The title is null until one is set, and a std::string must not be built from null.
  return title ? title : "";
}

// Reads the application's preference setting, not the colours in use, so a theme that is dark by
// itself can still give false.
bool GtkPlatformWindow::prefers_dark_theme() const {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

// This is a request to the window manager, so has(WindowTrait::maximized) may still give the old
// answer right after the call.
void GtkPlatformWindow::set_maximized(bool maximized) {
  if (maximized)
    gtk_window_maximize(m_window);
  else
    gtk_window_unmaximize(m_window);
}

std::vector<Monitor> GtkPlatformWindow::monitors() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    if (auto monitor = monitor_of(gdk_display_get_monitor(display, i))) monitors.push_back(*monitor);
  return monitors;
}

std::optional<Monitor> GtkPlatformWindow::current_monitor() const {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (!gdk_window) return std::nullopt;
  return monitor_of(gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(m_window)), gdk_window));
}

std::optional<Monitor> GtkPlatformWindow::primary_monitor() const {
  return monitor_of(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(m_window))));
}

// The allocation is relative to the GdkWindow the view is placed in, not to the screen.
platform::Rect GtkPlatformWindow::webview_area() const {
  GtkAllocation area;
  gtk_widget_get_allocation(m_view, &area);
  return {area.x, area.y, area.width, area.height};
}

}  // namespace quillspan::host::gtk
