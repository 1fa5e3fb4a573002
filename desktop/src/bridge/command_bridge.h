// The native end of the command bridge: checks each message from the page,
// routes it to a host command or to the application commands and delivers
// the answers back to the page on the main thread.
#pragma once

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "access_table.h"
#include "command_call.h"
#include "host_commands.h"
#include "platform/script_host.h"

namespace quillspan::bridge {

// The name of the script message handler that carries bridge messages.
inline constexpr const char* k_invoke_handler = "quillspanInvoke";

// A fresh random key for one run, as 32 lower-case hexadecimal digits.
std::string generate_invoke_key();

struct BridgeWiring {
  std::string invoke_key;    // the key every message must carry
  std::string window_label;  // the window the messages come from
  std::string app_origin;    // the editor's own origin, e.g. "quillspan://localhost"
  const AccessTable* access = nullptr;
  const HostCommandRegistry* host_commands = nullptr;
  // The application commands (`dispatch_command` bound to its context).
  std::function<bool(CommandCall)> application_commands;
  // Queues work on the main thread (from any thread).
  std::function<void(std::function<void()>)> post_to_main;
  // Runs a script in the window's page; called on the main thread only.
  std::function<void(const std::string&)> evaluate_script;
};

class CommandBridge {
 public:
  explicit CommandBridge(BridgeWiring wiring);

  // Handles one message {"key", "id", "cmd", "args"} (JSON text) from
  // `source` on the main thread. A message that is not an object, whose key
  // is not this run's key or that has no call id is dropped: nothing runs and
  // nothing is answered. One that nests deeper than `k_max_message_depth`
  // levels (message_json.h) is refused with "The host refused the call: the
  // message nests deeper than 512 levels", and one without a command name
  // with "The host could not read the call: no command name". Every command, host or application, is taken only from
  // the main frame of the window "main" showing a page of the app origin; any other caller is refused with "Command
  // <name> not allowed by ACL". Otherwise a "plugin:" name is checked against the access table (a refusal rejects with
  // that same text) and runs the host command; any other name goes to the application commands, and one they do not
  // take rejects with "Command <name> not found".
  void on_message(const std::string& json_text, const platform::MessageSource& source);

  // Handles one call that carries bytes (byte_call.h): `call_text` is the
  // call's JSON text, `body` its byte parts. The same checks and routing as
  // `on_message`; the answer, its bytes as bytes, goes to `respond` on the
  // main thread. A call that cannot be read, or whose key is wrong, is
  // answered with an error text and runs nothing.
  void on_byte_call(const std::string& call_text, platform::SharedBytes body, const platform::MessageSource& source,
                    std::function<void(platform::ByteAnswer)> respond);

  // True when `source`, in the window `window_label`, may call commands.
  static bool is_editor_page(const std::string& window_label, const platform::MessageSource& source,
                             std::string_view app_origin);

  // The script that settles the page's call `id` with `result`; bytes in the
  // answer go as base64 text.
  static std::string answer_script(std::uint64_t id, const commands::CommandResult& result);
  // The script that hands `message` to the page's channel `channel`.
  static std::string channel_script(std::uint64_t channel, const nlohmann::ordered_json& message);

 private:
  Reply reply_for(std::uint64_t id) const;
  // The checks and routing both channels share; `reply` answers the call.
  void handle(nlohmann::json message, const platform::MessageSource& source, Reply reply,
              std::vector<platform::SharedBytes> parts = {});
  ChannelSender channel_sender() const;

  BridgeWiring m_wiring;
};

}  // namespace quillspan::bridge
