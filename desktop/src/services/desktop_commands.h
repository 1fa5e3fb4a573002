// The families that talk to the desktop: clipboard text, the message
// dialog, opening external addresses, process exit and restart. Each takes
// the platform interface it needs, which must outlive the registry.
#pragma once

#include <string>

#include "bridge/host_commands.h"
#include "platform/clipboard.h"
#include "platform/message_dialogs.h"
#include "platform/process_control.h"
#include "platform/system_shell.h"

namespace quillspan::services {

// plugin:clipboard-manager|read_text (answers the clipboard's text; fails
// when it holds none) and write_text {"text"}.
void register_clipboard_commands(bridge::HostCommandRegistry& registry, platform::Clipboard& clipboard);

// plugin:dialog|message {"message", "title"?, "kind"?, "okLabel"?}: shows a
// message dialog with one OK button without blocking and answers null once
// it is closed. A "kind" of "warning" or "error" sets the dialog's kind;
// anything else is an information.
void register_dialog_commands(bridge::HostCommandRegistry& registry, platform::MessageDialogs& dialogs);

// Opens `address` with the system's default handler when it is an external
// address (http, https, mailto, tel), cleaned first. Answers an empty text
// on success, else the reason. Also the path of links that open new windows.
std::string open_external_address(platform::SystemShell& shell, const std::string& address);

// plugin:shell|open {"path"}: hands an http, https, mailto or tel address to
// the system's default handler; any other address, or a "with" program,
// fails.
void register_shell_commands(bridge::HostCommandRegistry& registry, platform::SystemShell& shell);

// plugin:process|exit {"code"?} ends the process with that status (0 when
// absent); restart first asks the page through its close path (with unsaved
// changes the user is asked whether to leave), then runs `program` in place
// of this process. `program` is where the program lay at start-up, so that
// after an update the new program starts; when it is empty or cannot be
// run, restart fails and nothing closes. When the user chooses to stay,
// restart fails with k_restart_declined and the program keeps running.
void register_process_commands(bridge::HostCommandRegistry& registry, const std::string& program,
                               platform::ProcessControl& process);

inline constexpr const char* k_restart_declined = "The restart was cancelled to keep your unsaved changes";

}  // namespace quillspan::services
