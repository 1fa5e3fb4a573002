// The small interface through which the command bridge reaches a window's
// webview: the scripts it runs before the page's, the page's messages and
// scripts run in the page. Every method must be called on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared_bytes.h"

namespace quillspan::platform {

// Where a message to the host came from, as the platform reports it.
struct MessageSource {
  bool main_frame = false;   // posted by the view's main frame
  std::string page_address;  // the address the view showed when it arrived
};

using MessageHandler = std::function<void(const std::string& json, const MessageSource& source)>;

// The answer to a call that carries bytes: its JSON text with its line
// feed, then its byte parts, in order, each written where it lies.
struct ByteAnswer {
  std::string head;
  std::vector<SharedBytes> parts;

  // The answer as one body: the head, then the parts.
  std::string joined() const {
    std::string body = head;
    for (const auto& part : parts) body.append(part.view());
    return body;
  }
};

// A call that carries bytes: the call's JSON text, its byte parts, where it
// came from, and the means to answer it (the response body, once, on the
// main thread).
struct ByteCall {
  std::string call_text;
  SharedBytes body;
  MessageSource source;
  std::function<void(ByteAnswer answer)> respond;
};
using ByteCallHandler = std::function<void(ByteCall call)>;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // The window's label from the configuration ("main" for the editor window).
  virtual const std::string& label() const = 0;

  // Adds a script that runs at document start in the main frame, before any
  // page script, in the order of the calls. Only effective before the first
  // page load starts.
  virtual void add_user_script(std::string source) = 0;

  // Registers a handler for messages the main frame's page dispatches on its
  // document as `new CustomEvent(name, { detail: text })`, `text` being JSON;
  // the handler receives that text and where it came from. Only the
  // application's own origin can send: no other page, frame or window
  // reaches the handler.
  virtual void add_message_handler(std::string name, MessageHandler handler) = 0;

  // Registers the handler of the calls that carry bytes, which the window's
  // page sends through the host's byte channel (bridge/byte_call.h). Calls
  // of any other webview, or from another origin, never reach it.
  virtual void add_byte_call_handler(ByteCallHandler handler) = 0;

  // Runs a script in the page's main frame; the result is ignored.
  virtual void evaluate_script(const std::string& source) = 0;
};

}  // namespace quillspan::platform
