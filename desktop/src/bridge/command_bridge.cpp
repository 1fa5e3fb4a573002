/*
 * Takes calls from the page, checks them, routes each to a host command or to the application, and
 * sends the result back as a script or a byte answer. Both entry points compare the invoke key and
 * end in handle, which checks the calling page for every command and the access table for names
 * that begin with "plugin:". Results travel through a Reply, which hands delivery to post_to_main.
 * Replies and channel senders capture the wiring functions and not the bridge, so a late answer
 * does not touch the bridge object.
 */
#include "command_bridge.h"

#include <cstdio>
#include <sys/random.h>

#include "byte_call.h"
#include "message_json.h"
#include "navigation_policy.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
using nlohmann::json;

constexpr std::size_t k_key_bytes = 16;
constexpr std::string_view k_host_prefix = "plugin:";
constexpr std::string_view k_editor_window = "main";
constexpr const char* k_no_command_name = "The host could not read the call: no command name";

// JSON text that is also a valid script expression: invalid UTF-8 is replaced
// rather than failing the answer.
template <typename Json>
std::string script_literal(const Json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Constant-time comparison so the key cannot be probed byte by byte.
bool same_key(const std::string& a, const std::string& b) {
  // The loop indexes both texts by one length, so unequal lengths must leave here. This early exit
  // depends on the length only, not on the content.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differing bits are gathered with OR and judged after the loop, so the position of a mismatch
  // does not change the number of steps.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

void log_dropped(const char* why) {
  std::fprintf(stderr, "quillspan: bridge message dropped: %s\n", why);
}

}  // namespace

std::string generate_invoke_key() {
  unsigned char bytes[k_key_bytes];
  std::size_t filled = 0;
  while (filled < k_key_bytes) {
    // getrandom may deliver fewer bytes than asked, or -1 when a signal interrupts it. The loop
    // then asks again for what is still lacking, starting at `filled`.
    const ssize_t n = getrandom(bytes + filled, k_key_bytes - filled, 0);
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  std::string key;
  char hex[3];
  for (const unsigned char b : bytes) {
    // Two digits and the terminating null fill the buffer. The padding keeps leading zeros, so 10
    // becomes "0a" and 16 bytes give a key of 32 characters.
    std::snprintf(hex, sizeof hex, "%02x", b);
    key += hex;
  }
  return key;
}

CommandBridge::CommandBridge(BridgeWiring wiring) : m_wiring(std::move(wiring)) {}

std::string CommandBridge::answer_script(std::uint64_t id, const CommandResult& result) {
  // An error text is wrapped in JSON so that it arrives quoted and escaped. Binary values become
  // base64 first, since the page expects a plain script value. Call 7 failing with "no" gives
  // window.__quillspanBridgeAnswer(7,false,"no");
  const std::string value = !result.ok()                  ? script_literal(json(result.error()))
                            : holds_bytes(result.value()) ? script_literal(bytes_as_base64(result.value()))
                                                          : script_literal(result.value());
  return "window.__quillspanBridgeAnswer(" + std::to_string(id) + "," + (result.ok() ? "true" : "false") + "," + value +
         ");";
}

std::string CommandBridge::channel_script(std::uint64_t channel, const nlohmann::ordered_json& message) {
  return "window.__quillspanBridgeChannel(" + std::to_string(channel) + "," + script_literal(message) + ");";
}

Reply CommandBridge::reply_for(std::uint64_t id) const {
  return [post = m_wiring.post_to_main, evaluate = m_wiring.evaluate_script, id](CommandResult result) {
    // The script text is built at once by whoever replies, and only its evaluation is posted, so
    // `result` need not live until then.
    post([evaluate, script = answer_script(id, result)] { evaluate(script); });
  };
}

ChannelSender CommandBridge::channel_sender() const {
  return [post = m_wiring.post_to_main, evaluate = m_wiring.evaluate_script](std::uint64_t channel,
                                                                             nlohmann::ordered_json message) {
    post([evaluate, script = channel_script(channel, message)] { evaluate(script); });
  };
}

bool CommandBridge::is_editor_page(const std::string& window_label, const platform::MessageSource& source,
                                   std::string_view app_origin) {
  // All four conditions must hold. An empty app_origin refuses every page instead of being
  // compared, and a call from a subframe is refused even under the right origin.
  return window_label == k_editor_window && source.main_frame && !app_origin.empty() &&
         is_under_origin(source.page_address, app_origin);
}

void CommandBridge::on_message(const std::string& json_text, const platform::MessageSource& source) {
  ReadMessage read = read_message(json_text);
  json& message = read.value;
  if (!message.is_object()) return log_dropped("not an object");
  const auto key = message.find("key");
  // The key is tested before the call id is read, so a message without the right key gets no
  // answer, only a log line.
  if (key == message.end() || !key->is_string() || !same_key(key->get<std::string>(), m_wiring.invoke_key))
    return log_dropped("missing or wrong invoke key");
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number_unsigned()) return log_dropped("no call id");
  // Earlier failures are only logged, because without a call id there is nothing to address an
  // answer to. From here on every failure can be reported to the page.
  Reply reply = reply_for(id->get<std::uint64_t>());
  // Tested after the key and id, so that the page's waiting call is refused by its number and not
  // left open.
  if (read.too_deep) {
    log_dropped("nested too deep");
    return reply(CommandResult::failure("The host refused the call: the message " + too_deep_reason()));
  }
  handle(std::move(message), source, std::move(reply));
}

void CommandBridge::on_byte_call(const std::string& call_text, platform::SharedBytes body,
                                 const platform::MessageSource& source,
                                 std::function<void(platform::ByteAnswer)> respond) {
  // No call id is needed here: `respond` belongs to this one request, so even an unreadable call
  // or a wrong key is answered.
  Reply reply = [post = m_wiring.post_to_main, respond = std::move(respond)](CommandResult result) {
    post([respond, answer = write_byte_answer(std::move(result))] { respond(answer); });
  };
  auto message = read_byte_call(call_text, std::move(body));
  if (!message.ok()) {
    log_dropped(message.error().c_str());
    return reply(CommandResult::failure("The host could not read the call: " + message.error()));
  }
  const auto key = message.value().call.find("key");
  if (key == message.value().call.end() || !key->is_string() ||
      !same_key(key->get<std::string>(), m_wiring.invoke_key)) {
    log_dropped("missing or wrong invoke key");
    return reply(CommandResult::failure("The host refused the call: missing or wrong invoke key"));
  }
  handle(std::move(message.value().call), source, std::move(reply), std::move(message.value().parts));
}

void CommandBridge::handle(json message, const platform::MessageSource& source, Reply reply,
                           std::vector<platform::SharedBytes> parts) {
  const auto name = message.find("cmd");
  if (name == message.end() || !name->is_string()) {
    log_dropped("no command name");
    return reply(CommandResult::failure(k_no_command_name));
  }
  const std::string command = name->get<std::string>();
  const auto args_it = message.find("args");
  // Absent arguments become an empty object, while an explicit null stays null. Moving them out is
  // fine since `message` is not read again.
  json args = args_it == message.end() ? json::object() : std::move(*args_it);
  // This stands before the split below, so it covers application commands as well as host
  // commands. The answer has the same text as a refusal by the access table.
  if (!is_editor_page(m_wiring.window_label, source, m_wiring.app_origin)) {
    std::fprintf(stderr, "quillspan: refused %s from a page other than the editor's\n", command.c_str());
    return reply(CommandResult::failure(AccessTable::refusal(command)));
  }

  if (command.starts_with(k_host_prefix)) {
    // Access is decided before the lookup, so "not found" is told only about granted names. It
    // must also come before `args` is moved into the call.
    if (!m_wiring.access->allows(command, m_wiring.window_label, args))
      return reply(CommandResult::failure(AccessTable::refusal(command)));
    const HostCommand* host_command = m_wiring.host_commands->find(command);
    if (!host_command) return reply(CommandResult::failure("Command " + command + " not found"));
    (*host_command)(HostCall{command, std::move(args), m_wiring.window_label, std::move(reply), channel_sender()});
    return;
  }
  // `reply` is passed as a copy because it is needed again when the result is false. False must
  // therefore mean that the call was not answered, or the page would get two answers.
  if (!m_wiring.application_commands(CommandCall{command, std::move(args), reply, std::move(parts)}))
    reply(CommandResult::failure("Command " + command + " not found"));
}

}  // namespace quillspan::bridge
