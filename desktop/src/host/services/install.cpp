/*
 * Builds the host side of one window's bridge and connects it to the page. install_host_bridge
 * allocates a BridgeState, fills its command registry, then describes the state to a CommandBridge
 * through pointers and callbacks. Page messages enter through the message handler and go to that
 * bridge, which has the registry for host commands and dispatch_command for application commands.
 * The order matters: the bridge must exist before its message handler is added, and the scripts
 * must be added before the page first loads.
 */
#include "install.h"

#include <memory>

#include "base_directories.h"
#include "bridge/app_commands.h"
#include "bridge/command_bridge.h"
#include "bridge/dispatch.h"
#include "bridge/event_commands.h"
#include "bridge/path_commands.h"
#include "desktop_services.h"
#include "gtk_file_dialogs.h"
#include "host_scripts.h"
#include "image_commands.h"
#include "update/curl_http_client.h"
#include "update/updater_commands.h"
#include "webview_services.h"
#include "window_queries.h"

namespace quillspan::host::services {
namespace {

// Passed to the app commands separately from config.version, so changing one does not change the
// other.
constexpr const char* k_host_version = "1.0.19";

// Everything one window's bridge needs, for the life of the process: worker
// tasks may still hold references when the window goes away.
struct BridgeState {
  // Members are initialised in the order of their declaration, not of this list. `dispatch` is
  // built from `pool` and `dialogs` and must stay declared after both.
  explicit BridgeState(const BridgeConfig& config)
      : access(config.access), pool(bridge::WorkerPool::default_size()), dispatch{pool, dialogs} {}

  bridge::AccessTable access;
  bridge::HostCommandRegistry registry;
  bridge::EventHub events;
  bridge::ResourceTable resources;
  GtkFileDialogs dialogs;
  bridge::WorkerPool pool;
  bridge::DispatchContext dispatch;
  // Null until install_host_bridge has filled the registry and the wiring; it is created last
  // because its wiring points at the members above.
  std::unique_ptr<bridge::CommandBridge> bridge;
};

// The updater and the process service share where the program lies: found
// once, before an install can move the running folder aside, so that a
// restart starts the program that the install put in place.
void register_update_and_process_commands(BridgeState& state, const BridgeConfig& config, WebKitWebView* view) {
  // Static because the update service is given this client and stays registered after the function
  // returns.
  static update::CurlHttpClient http;
  commands::Outcome<update::ProgramLocation> location = update::locate_program(config.updater.install_dir);
  if (!location.ok()) {
    // Without a known location the four updater commands are registered as unavailable, with the
    // reason. The process commands still get registered, with an empty program: exit works as
    // usual, while restart answers a failure.
    bridge::register_unavailable_commands(state.registry, "updater",
                                          {"check", "download", "download_and_install", "install"},
                                          "is not available: " + location.error());
    register_process_commands(state.registry, "", view);
    return;
  }
  register_process_commands(state.registry, location.value().program.string(), view);
  // Works on a copy, since `config` is const; the identifier and data folder are filled in here,
  // so whatever the caller set for them in `updater` is overwritten. The folder is left empty when
  // no AppData directory can be determined.
  update::UpdateSettings settings = config.updater;
  settings.identifier = config.identifier;
  settings.data_folder = base_directory("AppData", config.identifier).value_or("");
  update::register_updater_commands(
      state.registry, state.resources, state.pool,
      std::make_shared<const update::UpdateService>(std::move(settings), location.value(), http));
}

// Fills the registry only; no command runs from here. The window and view are handed to the
// services that need a dialog parent or a page to act on.
void register_services(BridgeState& state, const BridgeConfig& config, const std::string& label, GtkWindow* window,
                       WebKitWebView* view) {
  auto& registry = state.registry;
  register_clipboard_commands(registry);
  register_dialog_commands(registry, window);
  // The file-system service grants nothing: its page member's calls are
  // refused by the access table.
  register_shell_commands(registry, window);
  register_update_and_process_commands(state, config, view);

  bridge::register_app_commands(registry, {config.product_name, config.version, config.identifier, k_host_version});
  bridge::register_event_commands(registry, state.events);
  register_image_commands(registry, state.resources);
  // The identifier is captured by value because the resolver stays in the registry, while `config`
  // is the caller's and may be gone by the time a path is asked for.
  bridge::register_path_commands(
      registry, [identifier = config.identifier](std::string_view name) { return base_directory(name, identifier); });
  bridge::register_resource_commands(registry, state.resources);
  register_window_commands(registry, label, window, view);
  // The menu and tray names are registered although nothing implements them, each group with a
  // reason that tells the page why the call fails.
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

// Replaces the first occurrence only: the placeholder's 22 characters give way to the key,
// whatever its length. A source without the placeholder comes back unchanged, so the core script
// must contain it exactly once for the key to arrive.
std::string with_key(std::string_view source, const std::string& key) {
  std::string script(source);
  const auto at = script.find(k_invoke_key_placeholder);
  if (at != std::string::npos) script.replace(at, k_invoke_key_placeholder.size(), key);
  return script;
}

}  // namespace

// Each call makes a separate state and key, so it is meant to run once for a window.
void install_host_bridge(ScriptHost& window, GtkWindow* gtk_window, WebKitWebView* view, const BridgeConfig& config) {
  auto* state = new BridgeState(config);  // lives until the process ends
  register_services(*state, config, window.label(), gtk_window, view);

  // The same key goes into the wiring and into the core script below. The two copies must match,
  // so generate it once and pass it to both.
  const std::string key = bridge::generate_invoke_key();
  bridge::BridgeWiring wiring;
  wiring.invoke_key = key;
  wiring.window_label = window.label();
  wiring.access = &state->access;
  wiring.host_commands = &state->registry;
  // Capturing the bare pointer is enough, because the state is never deleted.
  wiring.application_commands = [state](bridge::CommandCall call) {
    return bridge::dispatch_command(std::move(call), state->dispatch);
  };
  // Lets code on a worker thread hand its result back to the main thread, where the webview may be
  // used.
  wiring.post_to_main = [](std::function<void()> task) { run_on_main_thread(std::move(task)); };
  wiring.evaluate_script = [&window](const std::string& script) { window.evaluate_script(script); };
  // Moves the wiring away, so every field has to be set above this line.
  state->bridge = std::make_unique<bridge::CommandBridge>(std::move(wiring));

  // The handler dereferences state->bridge without a check, which is why it is added only after
  // the bridge exists.
  window.add_message_handler(bridge::k_invoke_handler,
                             [state](const std::string& json) { state->bridge->on_message(json); });
  // Scripts run in the order they are added, so the span's order, core first, is kept. Only the
  // core script is given the key; the others are copied as they are.
  for (const auto& script : host_scripts())
    window.add_user_script(script.name == "core" ? with_key(script.source, key) : std::string(script.source));
  install_webview_services(view, gtk_window);
}

}  // namespace quillspan::host::services
