/*
 * Hands an address to the shared opening routine through a GTK shell built over the parent window
 * for one call.
 */
#include "desktop_services.h"

#include "gtk_system_shell.h"
#include "services/desktop_commands.h"

namespace quillspan::host::services {

std::string open_external_address(const std::string& address, GtkWindow* parent) {
  gtk::GtkSystemShell shell(parent);
  // The leading :: matters: a bare services:: here would name this namespace, not the shared one.
  return ::quillspan::services::open_external_address(shell, address);
}

}  // namespace quillspan::host::services
