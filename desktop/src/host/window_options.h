// One window entry of the configuration, as the host uses it to build a window.
#pragma once

#include <string>

namespace quillspan::host {

struct WindowOptions {
  std::string label;
  bool create = true;
  std::string url;  // path of the page in the asset store, e.g. "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool resizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool devtools = false;
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
};

}  // namespace quillspan::host
