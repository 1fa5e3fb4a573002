// The menu and tray families: granted to the page, but this application has
// no native menus and no tray icon, so every command fails with its reason.
#pragma once

#include "bridge/host_commands.h"

namespace quillspan::services {

// plugin:menu|<command> and plugin:tray|<command> fail with
// "plugin:<family>|<command> is not available on this platform: ...".
void register_menu_and_tray_commands(bridge::HostCommandRegistry& registry);

}  // namespace quillspan::services
