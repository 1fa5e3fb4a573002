// What happens when the web process behind a window's page ends (a crash or
// the memory limit): the editor is loaded again and, once it is up, tells
// the user that it stopped and that unsaved changes were lost, instead of
// leaving a blank window.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace quillspan::host {

// The notification the reloaded editor shows.
inline constexpr std::string_view k_editor_stopped_message =
    "The editor stopped unexpectedly and was restarted. Unsaved changes were lost.";

// Watches `view`: when its web process ends, logs the reason WebKit gives
// with the count so far, reloads the page and shows the message above in it.
// Reloads stop after a few terminations close together, so a page that
// brings its process down at once does not loop.
void install_web_process_recovery(WebKitWebView* view);

}  // namespace quillspan::host
