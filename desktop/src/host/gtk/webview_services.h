// What the main webview gets beyond the bridge: modal confirm and prompt
// dialogs, new windows as an allow-list, and downloads saved as files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillspan::host::services {

// Connects, on `view` in `window`: "script-dialog" (confirm and prompt as
// modal OK/Cancel dialogs over `window`), "create" (new windows judged by
// `bridge::judge_new_window`; a host window has no command bridge and its print
// opens the system print panel) and its web context's "download-started"
// (downloads go to the user's download folder under a plain, unique name).
void install_webview_services(WebKitWebView* view, GtkWindow* window);

}  // namespace quillspan::host::services
