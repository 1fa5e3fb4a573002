// One call from the page as the bridge hands it to a command.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"

namespace quillspan::bridge {

// Answers the page's promise: a value resolves it, an error text rejects it.
// Safe to call from any thread and exactly once; the bridge delivers the
// answer on the main thread.
using Reply = std::function<void(commands::CommandResult)>;

struct CommandCall {
  std::string name;     // the command name exactly as the page sent it
  nlohmann::json args;  // the argument object
  Reply reply;
};

}  // namespace quillspan::bridge
