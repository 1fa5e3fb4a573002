// The composition root of one window: the command bridge, the host command
// families over the window's platform interfaces, the application command
// dispatcher and the host scripts. No platform type here.
#pragma once

#include <string>

#include "bridge/access_table.h"
#include "platform/script_host.h"
#include "platform/window_platform.h"
#include "update/update_settings.h"

namespace quillspan::shell {

struct BridgeConfig {
  std::string product_name;  // "Quillspan"
  std::string version;       // "1.0.19"
  std::string identifier;    // "com.quillspan.app"
  std::string app_origin;    // the editor's origin, e.g. "quillspan://localhost"
  bridge::AccessTable access = bridge::AccessTable::application_default();
  update::UpdateSettings updater;
};

// Call on the main thread once the window's webview exists and before its
// page starts loading. Gives `window` a fresh invoke key, the bridge's
// message handler, the host commands over `platform` (services registered in
// the order clipboard, dialogs, file system, shell, updates, process, then
// the core families), the application command dispatcher with its worker
// pool and the seven host scripts in order. What it creates lives until the
// process ends.
void install_host_bridge(platform::ScriptHost& window, const platform::WindowPlatform& platform,
                         const BridgeConfig& config);

}  // namespace quillspan::shell
