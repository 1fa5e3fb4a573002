#include "host_setup.h"

#include "install.h"
#include "webview_window.h"

namespace quillspan::shell {

void install_host_services(host::WebviewHost& host) {
  host.on_window_created([](host::WebviewWindow& window, const host::HostSettings& settings) {
    host::services::BridgeConfig config;
    config.product_name = settings.product_name;
    config.version = settings.version;
    config.identifier = settings.identifier;
    config.updater = {settings.update_endpoints,
                      settings.update_pubkey,
                      settings.update_ca_file,
                      settings.update_install_dir,
                      settings.version,
                      settings.identifier,
                      {},
                      settings.update_limits};
    host::services::install_host_bridge(window, window.gtk_window(), window.web_view(), config);
  });
}

}  // namespace quillspan::shell
