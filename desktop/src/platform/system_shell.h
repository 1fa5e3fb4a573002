// Handing an address to the system's default handler.
#pragma once

#include <string>

namespace quillspan::platform {

class SystemShell {
 public:
  virtual ~SystemShell() = default;

  // Opens `address` (already checked and cleaned) with the default handler,
  // never through a command shell. Answers an empty text on success, else
  // the system's reason.
  virtual std::string open_with_default_handler(const std::string& address) = 0;
};

}  // namespace quillspan::platform
