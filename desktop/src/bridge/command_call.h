// One call from the page as the bridge hands it to a command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"
#include "platform/shared_bytes.h"

namespace quillspan::bridge {

// Answers the page's promise: a value resolves it, an error text rejects it.
// Safe to call from any thread and exactly once; the bridge delivers the
// answer on the main thread.
using Reply = std::function<void(commands::CommandResult)>;

struct CommandCall {
  std::string name;     // the command name exactly as the page sent it
  nlohmann::json args;  // the argument object
  Reply reply;
  // The byte parts of a call from the byte channel, which markers in `args`
  // name by index (byte_call.h); none for a JSON call.
  std::vector<platform::SharedBytes> parts = {};
};

}  // namespace quillspan::bridge
