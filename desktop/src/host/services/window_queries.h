// The window and webview families: questions about the main window, its
// webview and the monitors, answered from GTK.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/host_commands.h"

namespace quillspan::host::services {

// Registers the window family (every query takes an optional "label", which
// must name `label`; sizes and positions are physical pixels) and the
// webview family for the window `label` made of `window` and `view`.
// internal_toggle_devtools fails: this application keeps the web inspector
// off.
void register_window_commands(bridge::HostCommandRegistry& registry, const std::string& label, GtkWindow* window,
                              WebKitWebView* view);

}  // namespace quillspan::host::services
