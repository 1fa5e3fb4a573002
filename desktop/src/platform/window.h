// What the window and webview command families ask of the main window.
// Sizes and positions are logical pixels; the commands turn them into
// physical pixels with scale_factor().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry.h"

namespace quillspan::platform {

enum class WindowTrait {
  always_on_top,
  closable,
  decorated,
  enabled,
  focused,
  fullscreen,
  maximizable,
  maximized,
  minimizable,
  minimized,
  resizable,
  visible,
};

class Window {
 public:
  virtual ~Window() = default;

  virtual Size inner_size() const = 0;
  virtual Point inner_position() const = 0;
  // The window with its frame; all zero when it is not on screen.
  virtual Rect outer_frame() const = 0;
  virtual int scale_factor() const = 0;
  virtual Point cursor_position() const = 0;
  virtual bool has(WindowTrait trait) const = 0;
  virtual std::string title() const = 0;
  virtual bool prefers_dark_theme() const = 0;
  virtual void set_maximized(bool maximized) = 0;

  // Every monitor of the window's display, in the system's order.
  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;

  // The webview's area inside the window.
  virtual Rect webview_area() const = 0;
};

}  // namespace quillspan::platform
