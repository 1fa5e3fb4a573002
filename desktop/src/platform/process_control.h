// Ending and restarting the program.
#pragma once

#include <functional>
#include <string>

namespace quillspan::platform {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;

  // Ends the process now with `code`; does not return in the program.
  virtual void exit_now(int code) = 0;
  // True when `program` names a file this process may run.
  virtual bool can_run(const std::string& program) const = 0;
  // Asks the page, through the main window's close path, whether it may go
  // (with unsaved changes the user is asked). When it may, the windows
  // close and `program` replaces this process; when the user stays,
  // `stayed` runs and everything is left as it was.
  virtual void close_and_run(const std::string& program, std::function<void()> stayed) = 0;
};

}  // namespace quillspan::platform
