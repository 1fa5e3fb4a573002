// The host's own commands ("plugin:<family>|<command>"), registered by the
// host services and reached only through the access table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "argument_reader.h"
#include "command_call.h"

namespace quillspan::bridge {

// Sends one message to a page-side `Channel`; safe from any thread, messages
// to one channel arrive in the order sent.
using ChannelSender = std::function<void(std::uint64_t channel, nlohmann::ordered_json message)>;

struct HostCall {
  std::string name;     // the full command name
  nlohmann::json args;  // the argument object
  std::string window;   // label of the calling window
  Reply reply;          // answer exactly once, from any thread
  ChannelSender send;   // for arguments that are channels
};

// Runs on the main thread; may answer at once or later.
using HostCommand = std::function<void(HostCall call)>;

class HostCommandRegistry {
 public:
  // Registers `command` under `name`, replacing an earlier registration.
  void add(const std::string& name, HostCommand command);
  // The command registered under `name`, or null.
  const HostCommand* find(const std::string& name) const;

 private:
  std::map<std::string, HostCommand, std::less<>> m_commands;
};

// The channel id of an argument made by the page's `Channel` (its JSON form
// is {"__quillspanChannel": <id>}), or nothing for any other value.
std::optional<std::uint64_t> channel_id(const nlohmann::json& value);

// Helpers for host commands that read their arguments: the string or number
// under `key`, or nothing when missing or of another type.
std::optional<std::string> string_argument(const nlohmann::json& args, const char* key);
std::optional<double> number_argument(const nlohmann::json& args, const char* key);

// A host command that answers at once: `body(const HostCall&)` returns a
// `CommandResult`; an `ArgumentError` it throws rejects the call with its text.
template <typename Body>
HostCommand answer_now(Body body) {
  return [body](HostCall call) {
    commands::CommandResult result = commands::CommandResult::failure("");
    try {
      result = body(static_cast<const HostCall&>(call));
    } catch (const ArgumentError& error) {
      result = commands::CommandResult::failure(error.what());
    }
    call.reply(std::move(result));
  };
}

}  // namespace quillspan::bridge
