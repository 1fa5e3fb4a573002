/*
 * Registers the callback that, for a created window, translates the host's settings into a bridge
 * configuration and installs the bridge over that window's platform interfaces. Nothing is
 * installed until the host calls it.
 */
#include "host_setup.h"

#include "host/app_origin.h"
#include "host/backend.h"
#include "host_bridge.h"

namespace quillspan::shell {

void install_host_services(host::WebviewHost& host) {
  host.on_window_created([](host::WebviewWindow& window, const host::HostSettings& settings) {
    BridgeConfig config;
    config.product_name = settings.product_name;
    config.version = settings.version;
    config.identifier = settings.identifier;
    config.app_origin = std::string(host::kAppOrigin);
    // Filled by position, so the order must match the fields of UpdateSettings. The data folder is
    // not known here; the bridge sets it when registering the updater.
    config.updater = {settings.update_endpoints,
                      settings.update_pubkey,
                      settings.update_ca_file,
                      settings.update_install_dir,
                      settings.version,
                      settings.identifier,
                      {},
                      settings.update_limits};
    const platform::WindowPlatform& platform = host::window_platform(window);
    install_host_bridge(platform.script_host, platform, config);
  });
}

}  // namespace quillspan::shell
