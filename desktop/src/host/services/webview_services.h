// What the main webview gets beyond the bridge: modal confirm and prompt
// dialogs, new windows as an allow-list, and downloads saved as files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace quillspan::host::services {

// How a request to open an address in a new window is answered.
enum class NewWindowVerdict {
  external,    // http, https, mailto, tel: the system's handler opens it
  host_window, // blob: or the application origin: a host window shows it
  refuse,      // anything else: nothing opens
};

NewWindowVerdict judge_new_window(std::string_view uri);

// Connects, on `view` in `window`: "script-dialog" (confirm and prompt as
// modal OK/Cancel dialogs over `window`), "create" (new windows judged by
// `judge_new_window`; a host window has no command bridge and its print
// opens the system print panel) and its web context's "download-started"
// (downloads go to the user's download folder under a plain, unique name).
void install_webview_services(WebKitWebView* view, GtkWindow* window);

} // namespace quillspan::host::services
