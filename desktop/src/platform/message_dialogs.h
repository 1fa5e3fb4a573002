// Native message dialogs over the main window.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quillspan::platform {

enum class MessageKind { info, warning, error };

struct MessageRequest {
  std::string message;
  std::string title;
  MessageKind kind = MessageKind::info;
  // The button's text; the platform's own OK text when absent.
  std::optional<std::string> ok_label;
};

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;

  // Shows the dialog without blocking and calls `closed` once it is closed.
  virtual void show_message(const MessageRequest& request, std::function<void()> closed) = 0;
};

}  // namespace quillspan::platform
