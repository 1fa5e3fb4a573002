// The channel of the calls that carry file bytes (bridge/byte_call.h). WebKit
// loads the program's extension (web_process/byte_channel_extension.cpp)
// into each web process; in the editor page's main frame it writes a call's
// bytes into a sealed memory file and sends its descriptor with the call's
// JSON text in one message to the page's view. Here the view's handler maps
// the file (memory_file.h), whose bytes then reach the command where they
// lie, and answers the same way: the bytes cross the process boundary once,
// without a text copy, a read into a buffer of the program's, or WebKit's
// request-body path.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/script_host.h"

namespace quillspan::host {

// The folder that holds the extension: "web-process" beside the running
// program, or nothing when the program's path cannot be read.
std::optional<std::string> byte_channel_folder();

// Has WebKit load the extension into every web process of `context`.
void load_byte_channel(WebKitWebContext* context);

// Hands the byte calls of `view`'s page to `handler` for as long as `view`
// lives. Messages of any other view never reach it. Main thread only.
void set_byte_call_handler(WebKitWebView* view, platform::ByteCallHandler handler);

}  // namespace quillspan::host
