// The small interface through which the command bridge and the host services
// reach a window's webview. The GTK/WebKitGTK window implements it; tests use
// a fake. Every method must be called on the main thread.
#pragma once

#include <functional>
#include <string>

namespace quillspan::host {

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
  // the handler receives that text. Only the application's own origin can
  // send: no other page, frame or window reaches the handler.
  virtual void add_message_handler(std::string name, std::function<void(const std::string& json)> handler) = 0;

  // Runs a script in the page's main frame; the result is ignored.
  virtual void evaluate_script(const std::string& source) = 0;
};

// Queues `task` to run on the main thread's event loop; safe from any thread.
void run_on_main_thread(std::function<void()> task);

}  // namespace quillspan::host
