// Installs the command bridge, the host services and the host scripts into
// the main window. This is the one entry point the shell calls.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/access_table.h"
#include "script_host.h"
#include "update/update_settings.h"

namespace quillspan::host::services {

struct BridgeConfig {
  std::string product_name;  // "Quillspan"
  std::string version;       // "1.0.19"
  std::string identifier;    // "com.quillspan.app"
  bridge::AccessTable access = bridge::AccessTable::application_default();
  update::UpdateSettings updater;
};

// Call on the main thread once the window's webview exists and before its
// page starts loading. Gives `window` (whose GTK window and webview are
// `gtk_window` and `view`) a fresh invoke key, the bridge's message handler,
// the host commands (services registered in the order clipboard, dialogs,
// file system, shell, updates, process, then the core families), the
// application command dispatcher with its worker pool, the seven host
// scripts in order, and the webview services (confirm, prompt, new windows,
// downloads). What it creates lives until the process ends.
void install_host_bridge(ScriptHost& window, GtkWindow* gtk_window, WebKitWebView* view, const BridgeConfig& config);

}  // namespace quillspan::host::services
