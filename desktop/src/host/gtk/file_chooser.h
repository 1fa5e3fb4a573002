// The system open panel for the page's file inputs: no type filter, several
// files when the input allows several.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillspan::host {

void install_file_chooser(WebKitWebView* view, GtkWindow* parent);

}  // namespace quillspan::host
