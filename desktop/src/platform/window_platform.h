// Everything the command families of one window need of the platform: what
// a backend gives the shell's composition root for each window it creates.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard.h"
#include "file_dialogs.h"
#include "image_decoder.h"
#include "message_dialogs.h"
#include "process_control.h"
#include "script_host.h"
#include "system_shell.h"
#include "window.h"

namespace quillspan::platform {

struct WindowPlatform {
  ScriptHost& script_host;
  Window& window;
  Clipboard& clipboard;
  MessageDialogs& message_dialogs;
  SystemShell& shell;
  ProcessControl& process;
  ImageDecoder& images;
  // The file panels of the application's file dialog commands.
  FileDialogs& file_dialogs;
  // Queues a task on the main thread's event loop; safe from any thread.
  std::function<void(std::function<void()>)> post_to_main;
  // The user's base folder `name` ("Home", "Download", "AppData", ...; the
  // App* folders being `identifier` under the matching user folder), or
  // nothing for an unknown name.
  std::function<std::optional<std::string>(std::string_view name, const std::string& identifier)> base_directory;
  // Told each time the page says whether it holds unsaved work, so that a
  // close request while the page is too busy to ask never drops it unasked.
  std::function<void(bool unsaved)> note_unsaved_work;
};

}  // namespace quillspan::platform
