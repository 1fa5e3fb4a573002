// The application host: the GTK main loop, the shared web context with its
// persistent data store and custom scheme, and the configured windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/window_options.h"

#include "update/transfer_limits.h"

namespace quillspan::assets {
struct AssetTable;
}

namespace quillspan::host {

class WebviewWindow;

struct HostSettings {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the persistent data folders
  std::string content_security_policy;
  const assets::AssetTable* assets = nullptr;
  std::vector<WindowOptions> windows;
  int icon_width = 0;
  int icon_height = 0;
  std::span<const uint8_t> icon_rgba;
  // The update service's settings, handed on to the bridge.
  std::vector<std::string> update_endpoints;
  std::string update_pubkey;
  std::string update_ca_file;
  std::string update_install_dir;
  update::TransferLimits update_limits;
};

// Called for each configured window after its webview exists and before its
// page starts loading; this is where the bridge and scripts are installed.
using WindowSetup = std::function<void(WebviewWindow&, const HostSettings&)>;

class WebviewHost {
 public:
  WebviewHost();
  ~WebviewHost();
  WebviewHost(const WebviewHost&) = delete;
  WebviewHost& operator=(const WebviewHost&) = delete;

  void on_window_created(WindowSetup setup);

  // Creates the windows and runs the event loop until the last window closes.
  // Returns an empty text on a normal end, else the reason the run failed.
  std::string run(const HostSettings& settings);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace quillspan::host
