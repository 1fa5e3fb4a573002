#include "menu_commands.h"

#include "bridge/app_commands.h"

namespace quillspan::services {

void register_menu_and_tray_commands(bridge::HostCommandRegistry& registry) {
  bridge::register_unavailable_commands(registry, "menu",
                                        {"append",
                                         "create_default",
                                         "get",
                                         "insert",
                                         "is_checked",
                                         "is_enabled",
                                         "items",
                                         "new",
                                         "popup",
                                         "prepend",
                                         "remove",
                                         "remove_at",
                                         "set_accelerator",
                                         "set_as_app_menu",
                                         "set_as_help_menu_for_nsapp",
                                         "set_as_window_menu",
                                         "set_as_windows_menu_for_nsapp",
                                         "set_checked",
                                         "set_enabled",
                                         "set_icon",
                                         "set_text",
                                         "text"},
                                        "is not available on this platform: the application has no native menus");
  bridge::register_unavailable_commands(
      registry, "tray",
      {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
       "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
      "is not available on this platform: the application has no tray icon");
}

}  // namespace quillspan::services
