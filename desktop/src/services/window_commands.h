// The window and webview families: questions about the main window, its
// webview and the monitors, answered through the platform's window.
#pragma once

#include <string>

#include "bridge/host_commands.h"
#include "platform/window.h"

namespace quillspan::services {

// Registers the window family (every query takes an optional "label", which
// must name `label`; sizes and positions are physical pixels) and the
// webview family for the window `label`. internal_toggle_devtools fails:
// this application keeps the web inspector off. `window` must outlive the
// registry.
void register_window_commands(bridge::HostCommandRegistry& registry, const std::string& label,
                              platform::Window& window);

}  // namespace quillspan::services
