// The GTK backend's platform for one window, for the shell's composition
// root. No GTK type in this header: the shell stays platform-free.
#pragma once

#include "platform/window_platform.h"

namespace quillspan::host {
class WebviewWindow;
}

namespace quillspan::host::gtk {

// Builds the platform interfaces of `window` (they live until the process
// ends) and connects its webview's own services: confirm and prompt
// dialogs, new windows and downloads. Main thread, once per window, before
// its page starts loading.
platform::WindowPlatform& window_platform(WebviewWindow& window);

}  // namespace quillspan::host::gtk
