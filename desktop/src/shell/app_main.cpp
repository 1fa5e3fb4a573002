/*
 * Runs the start-up in a fixed order and turns its failures into exit status 101. The window
 * callback is registered on the host first, then the context is built on a thread of its own, and
 * its values are copied into the settings that the host runs with. Those settings come back to the
 * registered callback when a window is created.
 */
#include "app_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_context.h"
#include "context_thread.h"
#include "host_setup.h"
#include "host/startup_trace.h"
#include "host/webview_host.h"

namespace quillspan::shell {
namespace {

// std::exit does not unwind the stack, so locals of the callers, the host among them, are not
// destroyed.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "quillspan: fatal: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kStartupFailureStatus);
}

host::HostSettings host_settings(const AppContext& context) {
  host::HostSettings settings;
  settings.product_name = context.config.product_name;
  settings.version = context.config.version;
  settings.identifier = context.config.identifier;
  settings.content_security_policy = context.config.content_security_policy;
  settings.assets = context.assets;
  settings.windows = context.config.windows;
  settings.icon_width = context.icon.width;
  settings.icon_height = context.icon.height;
  settings.icon_rgba = context.icon.rgba;
  settings.update_endpoints = context.config.updater.endpoints;
  settings.update_pubkey = context.config.updater.pubkey;
  settings.update_ca_file = context.config.updater.ca_file;
  settings.update_install_dir = context.config.updater.install_dir;
  settings.update_limits = context.config.updater.limits;
  return settings;
}

}  // namespace

void app_main() {
  host::trace_startup("main");
  host::WebviewHost host;
  install_host_services(host);

  // Waits for the build to finish; `built` then stays in scope for the whole run of the host.
  ContextThreadResult built = build_context_on_thread(generate_application_context);
  if (built.error == ContextThreadError::cannot_start) fatal("unable to create thread with 8MiB stack");
  // The reason is not printed because the thread's catch-all keeps only the error code, not the
  // exception's text.
  if (built.error == ContextThreadError::failed || !built.context) {
    std::fprintf(stderr, "the generated application context failed during creation\n");
    std::exit(kStartupFailureStatus);
  }

  host::trace_startup("application context built");
  // An empty text means that the run ended normally, and app_main then returns to its caller.
  std::string failure = host.run(host_settings(*built.context));
  if (!failure.empty()) fatal("error while running the Quillspan application: " + failure);
}

}  // namespace quillspan::shell
