/*
 * Reloads a web view whose web process has ended and tells the user once the page is back. One
 * record per view links the two signal handlers: the termination handler counts and logs, then
 * either gives up or sets a flag and reloads. The load handler consumes that flag when a load
 * finishes and runs the notification script in the page.
 */
#include "web_process_recovery.h"

#include <iostream>
#include <string>

namespace quillspan::host {
namespace {

constexpr const char* k_state_key = "quillspan-web-process-recovery";
// More terminations than this within the window below stop the reloads.
constexpr int k_reloads_per_window = 3;
constexpr gint64 k_reload_window_us = 60 * G_USEC_PER_SEC;

struct Recovery {
  int terminations = 0;  // in this run of the program
  int recent = 0;        // within the current window
  // Monotonic microseconds of the termination that opened the window; it means nothing while
  // `recent` is 0.
  gint64 window_start = 0;
  bool notify_on_load = false;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded the memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "terminated by the program";
  }
  // Reached for a reason value that the switch does not list.
  return "ended for an unknown reason";
}

// A JSON string literal of `text` (it holds no quotes or backslashes, but
// is escaped all the same).
std::string script_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Shows the message through the page's own notifications once the editor
// has installed them; the page's scripts run before its load event.
std::string notification_script() {
  const std::string message = script_string(k_editor_stopped_message);
  return "(() => {\n"
         "  const show = () => {\n"
         "    if (typeof window.showToast === 'function')\n"
         "      window.showToast(" +
         message +
         ", 'error', { title: 'Editor restarted', autoDismiss: false });\n"
         "    else console.error(" +
         message +
         ");\n"
         "  };\n"
         "  if (document.readyState === 'complete') show();\n"
         "  else window.addEventListener('load', () => setTimeout(show, 0), { once: true });\n"
         "})();";
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* recovery = static_cast<Recovery*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !recovery->notify_on_load) return;
  // Cleared before the script runs, so one recovery gives one notification and later ordinary
  // loads show none.
  recovery->notify_on_load = false;
  const std::string script = notification_script();
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* recovery = static_cast<Recovery*>(data);
  ++recovery->terminations;
  const gint64 now = g_get_monotonic_time();
  // The window is fixed, not sliding: it starts at its first termination. Ends at 0, 10, 20 and 30
  // seconds bring `recent` to 1, 2, 3 and 4, so the fourth is not reloaded; an end at 61 seconds
  // would instead open a new window with `recent` back at 1.
  if (recovery->recent == 0 || now - recovery->window_start > k_reload_window_us) {
    recovery->window_start = now;
    recovery->recent = 0;
  }
  ++recovery->recent;
  std::cerr << "quillspan: the editor's web process " << reason_text(reason) << " (" << recovery->terminations
            << (recovery->terminations == 1 ? " time" : " times") << " in this run)";
  if (recovery->recent > k_reloads_per_window) {
    std::cerr << "; it ended too often to reload the editor again\n";
    return;
  }
  std::cerr << "; reloading the editor\n";
  // Set before the reload so that the load handler finds it when that load finishes.
  recovery->notify_on_load = true;
  webkit_web_view_reload(view);
}

}  // namespace

void install_web_process_recovery(WebKitWebView* view) {
  auto* recovery = new Recovery{};
  // The view owns the record and deletes it with its own data; both handlers below only borrow the
  // pointer.
  g_object_set_data_full(G_OBJECT(view), k_state_key, recovery, [](gpointer p) { delete static_cast<Recovery*>(p); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), recovery);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), recovery);
}

}  // namespace quillspan::host
