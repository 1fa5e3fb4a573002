// The host services that talk to the desktop: clipboard text, the message
// dialog, opening external addresses, process exit and restart.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/host_commands.h"

namespace quillspan::host::services {

// plugin:clipboard-manager|read_text (answers the clipboard's text; fails
// when it holds none) and write_text {"text"}.
void register_clipboard_commands(bridge::HostCommandRegistry& registry);

// plugin:dialog|message {"message", "title"?, "kind"?, "okLabel"?}: shows a
// message dialog with one OK button over `parent` without blocking and
// answers null once it is closed.
void register_dialog_commands(bridge::HostCommandRegistry& registry, GtkWindow* parent);

// plugin:shell|open {"path"}: hands an http, https, mailto or tel address to
// the system's default handler (never through a shell); any other address,
// or a "with" program, fails.
void register_shell_commands(bridge::HostCommandRegistry& registry, GtkWindow* parent);

// Opens `address` with the system's default handler when it is an external
// address (http, https, mailto, tel). Answers an empty text on success, else
// the reason.
std::string open_external_address(const std::string& address, GtkWindow* parent);

// plugin:process|exit {"code"?} ends the process with that status (0 when
// absent); restart first asks the page of `view` through its close path
// (with unsaved changes the user is asked whether to leave), then closes
// the windows and runs `program` in place of this process. `program` is
// where the program lay at start-up, so that after an update the new
// program starts; when it is empty or not executable, restart fails and
// nothing closes. When the user chooses to stay, restart fails with
// k_restart_declined and the program keeps running as it was.
void register_process_commands(bridge::HostCommandRegistry& registry, const std::string& program, WebKitWebView* view);

inline constexpr const char* k_restart_declined = "The restart was cancelled to keep your unsaved changes";

}  // namespace quillspan::host::services
