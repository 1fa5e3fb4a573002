// The answer of an update step that yields nothing but success or an error
// text.
#pragma once

#include <variant>

#include "commands/outcome.h"

namespace quillspan::update {

using Status = commands::Outcome<std::monostate>;

inline Status done() {
  return Status::success({});
}

}  // namespace quillspan::update
