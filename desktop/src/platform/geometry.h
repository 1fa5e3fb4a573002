// Plain sizes, points and rectangles the platform interfaces answer with.
#pragma once

#include <optional>
#include <string>

namespace quillspan::platform {

struct Size {
  int width = 0;
  int height = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// One monitor: its model name when the system gives one, its area in
// logical pixels and the factor from logical to physical pixels.
struct Monitor {
  std::optional<std::string> name;
  Rect area;
  int scale_factor = 1;
};

}  // namespace quillspan::platform
