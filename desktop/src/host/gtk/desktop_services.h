// Opening an external address over a GTK window, for the webview's own
// new-window requests.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quillspan::host::services {

// services::open_external_address through the system shell of `parent`'s
// display.
std::string open_external_address(const std::string& address, GtkWindow* parent);

}  // namespace quillspan::host::services
