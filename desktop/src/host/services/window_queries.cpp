/*
 * Answers the page's questions about the window, its webview and the monitors by asking GTK at the
 * moment of each call. A Family holds what the commands of one prefix share, and its add() wraps a
 * query with the label check before registering it, so the query itself only turns GTK values into
 * JSON. GTK works in logical pixels, so sizes and positions are multiplied by a scale factor on
 * the way out. The registered commands keep plain pointers to the window and view, which must stay
 * valid for as long as a command can be called.
 */
#include "window_queries.h"

#include <functional>

namespace quillspan::host::services {
namespace {

using bridge::HostCall;
using commands::CommandResult;
using nlohmann::ordered_json;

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

// A null monitor becomes JSON null, so callers pass on GDK's result unchecked. The scale is the
// monitor's own: at factor 2, a logical area of 1920x1080 at (1920, 0) is reported as 3840x2160 at
// (3840, 0).
ordered_json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  ordered_json value;
  const char* model = gdk_monitor_get_model(monitor);
  // GDK may not know the model, and a null char pointer must not be turned into a JSON string.
  value["name"] = model ? ordered_json(model) : ordered_json(nullptr);
  value["size"] = size_json(area.width * scale, area.height * scale);
  value["position"] = position_json(area.x * scale, area.y * scale);
  value["scaleFactor"] = scale;
  return value;
}

int scale_of(GtkWindow* window) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

// A window that is not yet realized has no GdkWindow, and then every state reads as false.
bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window && (gdk_window_get_state(gdk_window) & state) != 0;
}

// The GTK facts one query reads.
using Query = std::function<ordered_json(GtkWindow*, WebKitWebView*)>;

struct Family {
  std::string prefix;
  std::string label;
  GtkWindow* window;
  WebKitWebView* view;
  bridge::HostCommandRegistry& registry;

  void add(const std::string& command, Query query) const {
    // Captures a copy of the Family, because the Family objects are locals of
    // register_window_commands and are gone by the time a call arrives.
    registry.add(prefix + command, bridge::answer_now([*this, query](const HostCall& call) {
                   const auto asked = bridge::string_argument(call.args, "label");
                   // A call without a label passes; one with another label fails here, before the
                   // query touches GTK.
                   if (asked && *asked != label) return CommandResult::failure("No window with label " + *asked);
                   return CommandResult::success(query(window, view));
                 }));
  }
};

void add_geometry_queries(const Family& f) {
  f.add("inner_size", [](GtkWindow* w, WebKitWebView*) {
    int width, height;
    gtk_window_get_size(w, &width, &height);
    // The size leaves out the window manager's decorations. A logical 800x600 at scale 2 answers
    // 1600x1200.
    return size_json(width * scale_of(w), height * scale_of(w));
  });
  f.add("outer_size", [](GtkWindow* w, WebKitWebView*) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w));
    // Zeroed first, so a window without a GdkWindow answers 0x0 instead of stray memory.
    GdkRectangle frame{};
    if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
    return size_json(frame.width * scale_of(w), frame.height * scale_of(w));
  });
  f.add("inner_position", [](GtkWindow* w, WebKitWebView*) {
    int x = 0, y = 0;
    // The origin is in root window coordinates, so this is a place on the desktop; it stays (0, 0)
    // before the window is realized.
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(gdk_window, &x, &y);
    return position_json(x * scale_of(w), y * scale_of(w));
  });
  f.add("outer_position", [](GtkWindow* w, WebKitWebView*) {
    GdkRectangle frame{};
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_frame_extents(gdk_window, &frame);
    return position_json(frame.x * scale_of(w), frame.y * scale_of(w));
  });
  f.add("scale_factor", [](GtkWindow* w, WebKitWebView*) { return ordered_json(scale_of(w)); });
  f.add("cursor_position", [](GtkWindow* w, WebKitWebView*) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w)));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return position_json(x * scale_of(w), y * scale_of(w));
  });
}

void add_monitor_queries(const Family& f) {
  f.add("available_monitors", [](GtkWindow* w, WebKitWebView*) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    // Made an array explicitly, so that with no monitors the answer is an empty list and not null.
    ordered_json monitors = ordered_json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return monitors;
  });
  f.add("current_monitor", [](GtkWindow* w, WebKitWebView*) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    return gdk_window ? monitor_json(gdk_display_get_monitor_at_window(display, gdk_window)) : ordered_json(nullptr);
  });
  f.add("primary_monitor", [](GtkWindow* w, WebKitWebView*) {
    // GDK returns null when no primary monitor is configured, which monitor_json passes on as JSON
    // null.
    return monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(w))));
  });
}

void add_state_queries(const Family& f) {
  // Holding `f` by reference is fine because `flag` is only used inside this function; the stored
  // query keeps its own copy of `test`.
  const auto flag = [&f](const char* command, std::function<bool(GtkWindow*)> test) {
    f.add(command, [test](GtkWindow* w, WebKitWebView*) { return ordered_json(test(w)); });
  };
  flag("is_always_on_top", [](GtkWindow* w) { return has_state(w, GDK_WINDOW_STATE_ABOVE); });
  flag("is_closable", [](GtkWindow* w) { return gtk_window_get_deletable(w) != FALSE; });
  flag("is_decorated", [](GtkWindow* w) { return gtk_window_get_decorated(w) != FALSE; });
  flag("is_enabled", [](GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE; });
  flag("is_focused", [](GtkWindow* w) { return gtk_window_has_toplevel_focus(w) != FALSE; });
  flag("is_fullscreen", [](GtkWindow* w) { return has_state(w, GDK_WINDOW_STATE_FULLSCREEN); });
  flag("is_maximizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != FALSE; });
  flag("is_maximized", [](GtkWindow* w) { return gtk_window_is_maximized(w) != FALSE; });
  // Judged from the type hint: a window hinted as a dialog, for example, answers false.
  flag("is_minimizable", [](GtkWindow* w) { return gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_NORMAL; });
  flag("is_minimized", [](GtkWindow* w) { return has_state(w, GDK_WINDOW_STATE_ICONIFIED); });
  flag("is_resizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != FALSE; });
  flag("is_visible", [](GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE; });
  f.add("title", [](GtkWindow* w, WebKitWebView*) {
    const char* title = gtk_window_get_title(w);
    return ordered_json(title ? title : "");
  });
  f.add("theme", [](GtkWindow*, WebKitWebView*) {
    // Must be a gboolean, not a bool: g_object_get writes a whole gboolean, which is wider,
    // through the pointer.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return ordered_json(dark ? "dark" : "light");
  });
  // Changes the window instead of reading it. The window manager carries the request out later, so
  // is_maximized may still give the old answer right after this returns.
  f.add("internal_toggle_maximize", [](GtkWindow* w, WebKitWebView*) {
    if (gtk_window_is_maximized(w))
      gtk_window_unmaximize(w);
    else
      gtk_window_maximize(w);
    return ordered_json(nullptr);
  });
}

}  // namespace

void register_window_commands(bridge::HostCommandRegistry& registry, const std::string& label, GtkWindow* window,
                              WebKitWebView* view) {
  const Family windows{"plugin:window|", label, window, view, registry};
  add_geometry_queries(windows);
  add_monitor_queries(windows);
  add_state_queries(windows);
  windows.add("get_all_windows", [label](GtkWindow*, WebKitWebView*) { return ordered_json::array({label}); });
  // Registered directly, since it reads the call's arguments and a Query receives only the window
  // and view.
  registry.add("plugin:window|monitor_from_point", bridge::answer_now([window](const HostCall& call) {
                 bridge::ArgumentReader args(call.name, call.args);
                 const int scale = scale_of(window);
                 // Converts physical to logical pixels, the unit of the monitor areas below: at
                 // scale 2, x = 3841 becomes 1920.
                 const int x = int(args.required_number("x")) / scale;
                 const int y = int(args.required_number("y")) / scale;
                 GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
                 for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
                   GdkMonitor* monitor = gdk_display_get_monitor(display, i);
                   GdkRectangle area;
                   gdk_monitor_get_geometry(monitor, &area);
                   // The right and bottom edges are excluded, so side-by-side monitors never both
                   // match: with widths of 1920, x = 1919 is on the first and 1920 on the second.
                   // Where areas overlap, the lower index wins.
                   if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)
                     return CommandResult::success(monitor_json(monitor));
                 }
                 // A point outside every monitor is a successful null, not a failure.
                 return CommandResult::success(nullptr);
               }));

  const Family webviews{"plugin:webview|", label, window, view, registry};
  webviews.add("get_all_webviews", [label](GtkWindow*, WebKitWebView*) {
    ordered_json entry;
    entry["label"] = label;
    entry["windowLabel"] = label;
    return ordered_json::array({entry});
  });
  webviews.add("webview_position", [](GtkWindow* w, WebKitWebView* v) {
    GtkAllocation area;
    // An allocation is relative to the parent's GDK window, not to the screen as in
    // inner_position.
    gtk_widget_get_allocation(GTK_WIDGET(v), &area);
    return position_json(area.x * scale_of(w), area.y * scale_of(w));
  });
  webviews.add("webview_size", [](GtkWindow* w, WebKitWebView* v) {
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(v), &area);
    return size_json(area.width * scale_of(w), area.height * scale_of(w));
  });
  // Takes the whole call and replies itself, without answer_now, and the reply is a failure
  // whatever the arguments.
  registry.add("plugin:webview|internal_toggle_devtools", [](HostCall call) {
    call.reply(
        CommandResult::failure("plugin:webview|internal_toggle_devtools is refused: the web inspector is "
                               "turned off in this application"));
  });
}

}  // namespace quillspan::host::services
