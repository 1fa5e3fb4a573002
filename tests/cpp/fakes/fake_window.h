// A main window whose facts the test sets, for the window and webview
// families. Sizes are logical pixels, like the platform's.
#pragma once

#include <set>

#include "platform/window.h"

namespace quillspan::fakes {

// Tests assign the fields directly and the overrides read them back. Nothing links the fields to
// each other, so a test that changes inner must also change frame and view if it needs them to
// agree.
struct FakeWindow final : platform::Window {
  platform::Size inner{600, 400};
  platform::Point origin{30, 40};
  // Surrounds the inner area unevenly: 30 - 25 = 5 on the left but 40 - 10 = 30 at the top, so
  // mixing up the two origins shows in a result.
  platform::Rect frame{25, 10, 610, 440};
  // Not 1, so that a missing conversion is noticed: 600 logical pixels are 1200 device pixels.
  int scale = 2;
  platform::Point cursor{7, 9};
  std::set<platform::WindowTrait> traits;
  std::string window_title = "Quillspan";
  bool dark = false;
  std::vector<platform::Monitor> all_monitors;
  // Empty until a test sets it, which stands for a window on no known monitor.
  std::optional<platform::Monitor> current;
  std::optional<platform::Monitor> primary;
  platform::Rect view{0, 0, 600, 400};
  std::vector<bool> maximize_calls;

  platform::Size inner_size() const override { return inner; }
  platform::Point inner_position() const override { return origin; }
  platform::Rect outer_frame() const override { return frame; }
  int scale_factor() const override { return scale; }
  platform::Point cursor_position() const override { return cursor; }
  bool has(platform::WindowTrait trait) const override { return traits.contains(trait); }
  std::string title() const override { return window_title; }
  bool prefers_dark_theme() const override { return dark; }
  // Records every request, even a repeated one, and updates the trait at once so that has()
  // agrees. The sizes stay as they were.
  void set_maximized(bool maximized) override {
    maximize_calls.push_back(maximized);
    if (maximized)
      traits.insert(platform::WindowTrait::maximized);
    else
      traits.erase(platform::WindowTrait::maximized);
  }
  std::vector<platform::Monitor> monitors() const override { return all_monitors; }
  std::optional<platform::Monitor> current_monitor() const override { return current; }
  std::optional<platform::Monitor> primary_monitor() const override { return primary; }
  platform::Rect webview_area() const override { return view; }
};

}  // namespace quillspan::fakes
