#include "signing_commands.h"

namespace quillspan::commands {

CommandResult sign_pdf(const SigningOptions&) {
  return CommandResult::failure("sign_pdf is not available in this build");
}

CommandResult verify_signature(const std::string&) {
  return CommandResult::failure("verify_signature is not available in this build");
}

} // namespace quillspan::commands
