// The one place the shell meets the backend the program is built with
// (host/gtk/ for GTK and WebKitGTK; the build links it as
// quillspan_backend). With the host itself (webview_host.h) this is all the
// shell knows of it; no GTK type here.
#pragma once

#include "platform/window_platform.h"

namespace quillspan::host {

class WebviewWindow;

// Builds the platform interfaces of `window` (they live until the process
// ends) and connects its webview's own services: confirm and prompt
// dialogs, new windows and downloads. Main thread, once per window, before
// its page starts loading.
platform::WindowPlatform& window_platform(WebviewWindow& window);

}  // namespace quillspan::host
