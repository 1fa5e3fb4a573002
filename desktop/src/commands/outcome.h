// What every command body and its helpers answer: a value or an error text.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/outcome.h"

namespace quillspan::commands {

using platform::Outcome;

// The answer of a command: a JSON value whose object fields keep their
// insertion order, or the error text that rejects the page's promise.
using CommandResult = Outcome<nlohmann::ordered_json>;

}  // namespace quillspan::commands
