/*
 * Answers the page's questions about the window, its webview and the monitors, reading the
 * platform window at call time so that the answers follow its current state. Family.add wraps a
 * query with the label check and registers it under the family's prefix. The platform reports
 * logical pixels, which are multiplied by a scale factor on the way out; monitor_from_point also
 * divides its input on the way in. Commands put on the registry directly, without Family, have no
 * label check.
 */
#include "window_commands.h"

#include <functional>

namespace quillspan::services {
namespace {

using bridge::HostCall;
using commands::CommandResult;
using nlohmann::ordered_json;
using platform::Monitor;
using platform::Window;
using platform::WindowTrait;

ordered_json size_json(int width, int height) {
  ordered_json value;
  value["width"] = width;
  value["height"] = height;
  return value;
}

ordered_json position_json(int x, int y) {
  ordered_json value;
  value["x"] = x;
  value["y"] = y;
  return value;
}

// A monitor in physical pixels of its own scale.
ordered_json monitor_json(const std::optional<Monitor>& monitor) {
  // No monitor is an answer of null, not a failure.
  if (!monitor) return nullptr;
  // An area of 1280 by 720 at x 1280 with scale 2 becomes 2560 by 1440 at x 2560.
  const int scale = monitor->scale_factor;
  ordered_json value;
  // Both branches are wrapped so that the conditional has one type; an unnamed monitor gets null.
  value["name"] = monitor->name ? ordered_json(*monitor->name) : ordered_json(nullptr);
  value["size"] = size_json(monitor->area.width * scale, monitor->area.height * scale);
  value["position"] = position_json(monitor->area.x * scale, monitor->area.y * scale);
  value["scaleFactor"] = scale;
  return value;
}

// One query's answer from the window's facts.
using Query = std::function<ordered_json(Window&)>;

// Holds what the commands of one prefix share. It refers to the window and the registry without
// owning them, and can go once its commands are added.
struct Family {
  std::string prefix;
  std::string label;
  Window& window;
  bridge::HostCommandRegistry& registry;

  void add(const std::string& command, Query query) const {
    // The label is copied and the reference is bound to the window itself, so the handler needs
    // nothing of this Family, a local of register_window_commands that is gone when calls arrive.
    registry.add(prefix + command, bridge::answer_now([label = label, &window = window, query](const HostCall& call) {
                   const auto asked = bridge::string_argument(call.args, "label");
                   // A call without a label is answered for this window; a label that differs
                   // fails before the query runs.
                   if (asked && *asked != label) return CommandResult::failure("No window with label " + *asked);
                   return CommandResult::success(query(window));
                 }));
  }
};

void add_geometry_queries(const Family& f) {
  f.add("inner_size", [](Window& w) {
    const auto size = w.inner_size();
    return size_json(size.width * w.scale_factor(), size.height * w.scale_factor());
  });
  f.add("outer_size", [](Window& w) {
    // A window off screen has an all-zero frame, so its outer size and position both come out as
    // 0.
    const auto frame = w.outer_frame();
    return size_json(frame.width * w.scale_factor(), frame.height * w.scale_factor());
  });
  f.add("inner_position", [](Window& w) {
    const auto at = w.inner_position();
    return position_json(at.x * w.scale_factor(), at.y * w.scale_factor());
  });
  f.add("outer_position", [](Window& w) {
    const auto frame = w.outer_frame();
    return position_json(frame.x * w.scale_factor(), frame.y * w.scale_factor());
  });
  f.add("scale_factor", [](Window& w) { return ordered_json(w.scale_factor()); });
  f.add("cursor_position", [](Window& w) {
    const auto at = w.cursor_position();
    return position_json(at.x * w.scale_factor(), at.y * w.scale_factor());
  });
}

void add_monitor_queries(const Family& f) {
  f.add("available_monitors", [](Window& w) {
    ordered_json monitors = ordered_json::array();
    for (const auto& monitor : w.monitors()) monitors.push_back(monitor_json(monitor));
    return monitors;
  });
  f.add("current_monitor", [](Window& w) { return monitor_json(w.current_monitor()); });
  f.add("primary_monitor", [](Window& w) { return monitor_json(w.primary_monitor()); });
}

void add_state_queries(const Family& f) {
  const std::pair<const char*, WindowTrait> flags[] = {
      {"is_always_on_top", WindowTrait::always_on_top},
      {"is_closable", WindowTrait::closable},
      {"is_decorated", WindowTrait::decorated},
      {"is_enabled", WindowTrait::enabled},
      {"is_focused", WindowTrait::focused},
      {"is_fullscreen", WindowTrait::fullscreen},
      {"is_maximizable", WindowTrait::maximizable},
      {"is_maximized", WindowTrait::maximized},
      {"is_minimizable", WindowTrait::minimizable},
      {"is_minimized", WindowTrait::minimized},
      {"is_resizable", WindowTrait::resizable},
      {"is_visible", WindowTrait::visible},
  };
  // The trait is captured by value because the table is gone when the query runs.
  for (const auto& [command, trait] : flags) f.add(command, [trait](Window& w) { return ordered_json(w.has(trait)); });
  f.add("title", [](Window& w) { return ordered_json(w.title()); });
  f.add("theme", [](Window& w) { return ordered_json(w.prefers_dark_theme() ? "dark" : "light"); });
  // Changes the window, unlike the queries above: it reads the current state, sets the opposite
  // and answers null.
  f.add("internal_toggle_maximize", [](Window& w) {
    w.set_maximized(!w.has(WindowTrait::maximized));
    return ordered_json(nullptr);
  });
}

}  // namespace

void register_window_commands(bridge::HostCommandRegistry& registry, const std::string& label,
                              platform::Window& window) {
  const Family windows{"plugin:window|", label, window, registry};
  add_geometry_queries(windows);
  add_monitor_queries(windows);
  add_state_queries(windows);
  windows.add("get_all_windows", [label](Window&) { return ordered_json::array({label}); });
  registry.add(
      "plugin:window|monitor_from_point", bridge::answer_now([&window](const HostCall& call) {
        bridge::ArgumentReader args(call.name, call.args);
        const int scale = window.scale_factor();
        // Turns physical pixels into logical ones, the unit of the monitor areas: with scale 2, x
        // 2881 becomes 1440, the fraction being dropped.
        const platform::Point point{int(args.required_number("x")) / scale, int(args.required_number("y")) / scale};
        for (const auto& monitor : window.monitors())
          if (monitor.area.contains(point)) return CommandResult::success(monitor_json(monitor));
        // A point outside the monitors is an answer of null, not a failure.
        return CommandResult::success(nullptr);
      }));

  const Family webviews{"plugin:webview|", label, window, registry};
  webviews.add("get_all_webviews", [label](Window&) {
    ordered_json entry;
    entry["label"] = label;
    entry["windowLabel"] = label;
    return ordered_json::array({entry});
  });
  webviews.add("webview_position", [](Window& w) {
    const auto area = w.webview_area();
    return position_json(area.x * w.scale_factor(), area.y * w.scale_factor());
  });
  webviews.add("webview_size", [](Window& w) {
    const auto area = w.webview_area();
    return size_json(area.width * w.scale_factor(), area.height * w.scale_factor());
  });
  // Replies at once without reading the arguments, so the refusal is the same whatever label is
  // sent.
  registry.add("plugin:webview|internal_toggle_devtools", [](HostCall call) {
    call.reply(
        CommandResult::failure("plugin:webview|internal_toggle_devtools is refused: the web inspector is "
                               "turned off in this application"));
  });
}

}  // namespace quillspan::services
