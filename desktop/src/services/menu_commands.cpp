#include "menu_commands.h"

#include "bridge/access_table.h"
#include "bridge/app_commands.h"

namespace quillspan::services {

// Every command the access table grants of the two families fails.
void register_menu_and_tray_commands(bridge::HostCommandRegistry& registry) {
  bridge::register_unavailable_commands(registry, "menu", bridge::granted_commands("menu"),
                                        "is not available on this platform: the application has no native menus");
  bridge::register_unavailable_commands(registry, "tray", bridge::granted_commands("tray"),
                                        "is not available on this platform: the application has no tray icon");
}

}  // namespace quillspan::services
