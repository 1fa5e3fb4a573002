#include "host_bridge.h"

#include <memory>

#include "bridge/app_commands.h"
#include "bridge/command_bridge.h"
#include "bridge/dispatch.h"
#include "bridge/event_commands.h"
#include "bridge/path_commands.h"
#include "host_scripts.h"
#include "services/desktop_commands.h"
#include "services/image_commands.h"
#include "services/menu_commands.h"
#include "services/window_commands.h"
#include "update/curl_http_client.h"
#include "update/updater_commands.h"

namespace quillspan::shell {
namespace {

constexpr const char* k_host_version = "1.0.19";
// The page emits this event, payload {"unsaved": true or false}, whenever
// its unsaved-changes state changes.
constexpr const char* k_unsaved_work_event = "quillspan://unsaved-changes";

// Everything one window's bridge needs, for the life of the process: worker
// tasks may still hold references when the window goes away.
struct BridgeState {
  BridgeState(const BridgeConfig& config, const platform::WindowPlatform& platform)
      : access(config.access),
        platform(platform),
        pool(bridge::WorkerPool::default_size()),
        dispatch{pool, platform.file_dialogs} {}

  bridge::AccessTable access;
  platform::WindowPlatform platform;
  bridge::HostCommandRegistry registry;
  bridge::EventHub events;
  bridge::ResourceTable resources;
  bridge::WorkerPool pool;
  bridge::DispatchContext dispatch;
  std::unique_ptr<bridge::CommandBridge> bridge;
};

// The updater and the process service share where the program lies: found
// once, before an install can move the running folder aside, so that a
// restart starts the program that the install put in place.
void register_update_and_process_commands(BridgeState& state, const BridgeConfig& config) {
  static update::CurlHttpClient http;
  commands::Outcome<update::ProgramLocation> location = update::locate_program(config.updater.install_dir);
  if (!location.ok()) {
    bridge::register_unavailable_commands(state.registry, "updater",
                                          {"check", "download", "download_and_install", "install"},
                                          "is not available: " + location.error());
    services::register_process_commands(state.registry, "", state.platform.process);
    return;
  }
  services::register_process_commands(state.registry, location.value().program.string(), state.platform.process);
  update::UpdateSettings settings = config.updater;
  settings.identifier = config.identifier;
  settings.data_folder = state.platform.base_directory("AppData", config.identifier).value_or("");
  update::register_updater_commands(
      state.registry, state.resources, state.pool,
      std::make_shared<const update::UpdateService>(std::move(settings), location.value(), http));
}

void register_services(BridgeState& state, const BridgeConfig& config, const std::string& label) {
  auto& registry = state.registry;
  const platform::WindowPlatform& platform = state.platform;
  services::register_clipboard_commands(registry, platform.clipboard);
  services::register_dialog_commands(registry, platform.message_dialogs);
  // The file-system service grants nothing: its page member's calls are
  // refused by the access table.
  services::register_shell_commands(registry, platform.shell);
  register_update_and_process_commands(state, config);

  bridge::register_app_commands(registry, {config.product_name, config.version, config.identifier, k_host_version});
  bridge::register_event_commands(registry, state.events);
  services::register_image_commands(registry, state.resources, platform.images);
  bridge::register_path_commands(registry, [identifier = config.identifier, folder = platform.base_directory](
                                               std::string_view name) { return folder(name, identifier); });
  bridge::register_resource_commands(registry, state.resources);
  services::register_window_commands(registry, label, platform.window);
  services::register_menu_and_tray_commands(registry);
}

// The editor page's word on its unsaved work reaches the window's close
// path; it arrives only from the window's own editor page, through the
// bridge's checks and the access table like any emit.
void observe_unsaved_work(BridgeState& state, const std::string& label) {
  if (!state.platform.note_unsaved_work) return;
  state.events.observe(k_unsaved_work_event, [label, note = state.platform.note_unsaved_work](
                                                 const std::string& window, const nlohmann::json& payload) {
    if (window != label || !payload.is_object()) return;
    const auto unsaved = payload.find("unsaved");
    if (unsaved != payload.end() && unsaved->is_boolean()) note(unsaved->get<bool>());
  });
}

std::string with_key(std::string_view source, const std::string& key) {
  std::string script(source);
  const auto at = script.find(host::k_invoke_key_placeholder);
  if (at != std::string::npos) script.replace(at, host::k_invoke_key_placeholder.size(), key);
  return script;
}

}  // namespace

void install_host_bridge(platform::ScriptHost& window, const platform::WindowPlatform& platform,
                         const BridgeConfig& config) {
  auto* state = new BridgeState(config, platform);  // lives until the process ends
  register_services(*state, config, window.label());
  observe_unsaved_work(*state, window.label());

  const std::string key = bridge::generate_invoke_key();
  bridge::BridgeWiring wiring;
  wiring.invoke_key = key;
  wiring.window_label = window.label();
  wiring.app_origin = config.app_origin;
  wiring.access = &state->access;
  wiring.host_commands = &state->registry;
  wiring.application_commands = [state](bridge::CommandCall call) {
    return bridge::dispatch_command(std::move(call), state->dispatch);
  };
  wiring.post_to_main = state->platform.post_to_main;
  wiring.evaluate_script = [&window](const std::string& script) { window.evaluate_script(script); };
  state->bridge = std::make_unique<bridge::CommandBridge>(std::move(wiring));

  window.add_message_handler(bridge::k_invoke_handler,
                             [state](const std::string& json, const platform::MessageSource& source) {
                               state->bridge->on_message(json, source);
                             });
  window.add_byte_call_handler([state](platform::ByteCall call) {
    state->bridge->on_byte_call(call.call_text, std::move(call.body), call.source, std::move(call.respond));
  });
  for (const auto& script : host::host_scripts())
    window.add_user_script(script.name == "core" ? with_key(script.source, key) : std::string(script.source));
}

}  // namespace quillspan::shell
