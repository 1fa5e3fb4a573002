// The signature commands.
#pragma once

#include <optional>
#include <string>

#include "outcome.h"

namespace quillspan::commands {

// The "options" argument of `sign_pdf` (its keys are snake_case).
struct SigningOptions {
  std::string pdf_data;
  std::string certificate_data;
  std::string password;
  std::optional<std::string> reason;
  std::optional<std::string> location;
};

// Signing through the signing script is not built yet: fails with a text
// saying so.
CommandResult sign_pdf(const SigningOptions& options);

// Not built yet: fails with a text saying so.
CommandResult verify_signature(const std::string& pdf_data);

} // namespace quillspan::commands
