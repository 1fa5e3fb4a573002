// The page's synchronous confirm() and prompt(), and its before-unload
// leave question, answered by modal dialogs.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillspan::host::services {

// Answers confirm (OK: true, Cancel: false) and prompt (OK: the field's text,
// Cancel: null) of `view` with modal dialogs over `parent`, and the page's
// before-unload question with "Stay on Page" (the default) and "Leave Page";
// the answer goes to the view's close path. Alerts keep WebKit's own
// handling.
void install_script_dialogs(WebKitWebView* view, GtkWindow* parent);

}  // namespace quillspan::host::services
