// The system's default handlers through GIO's application launcher.
#pragma once

#include <gtk/gtk.h>

#include "platform/system_shell.h"

namespace quillspan::host::gtk {

class GtkSystemShell final : public platform::SystemShell {
 public:
  // Launches on the display of `parent` (the default display when null).
  explicit GtkSystemShell(GtkWindow* parent) : m_parent(parent) {}

  std::string open_with_default_handler(const std::string& address) override;

 private:
  GtkWindow* m_parent;
};

}  // namespace quillspan::host::gtk
