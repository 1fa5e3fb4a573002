#include "services/menu_commands.h"

#include <gtest/gtest.h>

#include "bridge/access_table.h"
#include "invoke.h"

namespace quillspan::services {
namespace {

using testing::bad;
using testing::invoke;

// Every granted menu and tray command answers its family's reason, so the
// page's menu roles fail the same way on every call.
TEST(MenuAndTrayFamilies, EveryGrantedCommandFailsWithItsFamilysReason) {
  bridge::HostCommandRegistry registry;
  register_menu_and_tray_commands(registry);
  int checked = 0;
  const auto table = bridge::AccessTable::application_default();
  for (const auto& entry : table.entries()) {
    const std::string& name = entry.command;
    std::string reason;
    if (name.starts_with("plugin:menu|"))
      reason = "is not available on this platform: the application has no native menus";
    else if (name.starts_with("plugin:tray|"))
      reason = "is not available on this platform: the application has no tray icon";
    else
      continue;
    EXPECT_EQ(invoke(registry, name, {{"id", "file"}}), bad(name + " " + reason)) << name;
    ++checked;
  }
  EXPECT_EQ(checked, 22 + 11);
  EXPECT_EQ(registry.find("plugin:menu|set_as_app_menu_for_nsapp"), nullptr) << "only the granted names";
}

}  // namespace
}  // namespace quillspan::services
