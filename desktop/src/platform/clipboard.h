// The system clipboard's text.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quillspan::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Calls `done` on the main thread with the clipboard's text, or nothing
  // when it holds no text.
  virtual void read_text(std::function<void(std::optional<std::string>)> done) = 0;
  // Puts `text` on the clipboard, kept after the program ends where the
  // system allows it.
  virtual void write_text(const std::string& text) = 0;
};

}  // namespace quillspan::platform
