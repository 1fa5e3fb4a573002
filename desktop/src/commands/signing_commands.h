// The signature commands: signing through the signing script run by `node`,
// and the fixed answer of the verification command.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "file_data.h"
#include "helper_programs.h"
#include "outcome.h"

namespace quillspan::commands {

// The "options" argument of `sign_pdf` (its keys are snake_case).
struct SigningOptions {
  FileData pdf_data;          // bytes, or base64 text
  FileData certificate_data;  // bytes, or base64 text
  std::string password;
  std::optional<std::string> reason;
  std::optional<std::string> location;
};

// Where `sign_pdf` finds its script and what runs it.
struct SidecarSetup {
  std::string resource_folder;                    // looked in first
  std::optional<std::string> development_folder;  // then here, when set
  std::string runtime = helper_programs().node;   // an absolute path, never looked up in PATH
  // A signing takes well under a second; past this the script is killed.
  std::chrono::milliseconds time_limit = std::chrono::minutes(2);
};

// Certificate files hold a key and a few certificates, some kilobytes; a
// larger one is refused before the script runs.
inline constexpr std::size_t k_max_certificate_bytes = std::size_t{4} << 20;

// Signs through the script "sidecars/pdf-signer/bundle.js" of the
// application's resources (in development builds also of the source folder):
// sends it the request on standard input and answers `SigningResult`
// {"success", "data", "error"} from its answer. A missing script answers
// success false with "Sidecar not found at: <path>", a script that ends with
// a failure status success false with "Sidecar failed: <standard error>",
// and one that runs past its time limit is killed and answers success false
// saying so. A certificate file of more than `k_max_certificate_bytes` is
// not sent: success false with a sentence that says why.
// Fails with "Failed to get resource dir: ", "Failed to serialize command: ",
// "Failed to spawn sidecar: ", "Failed to write to sidecar: ",
// "Failed to wait for sidecar: " followed by the cause, or "Failed to parse
// sidecar response: <cause> - Raw: <output>".
CommandResult sign_pdf(const SigningOptions& options);

// `sign_pdf` with the script places and runtime given (tests use stand-ins).
CommandResult sign_pdf_with(const SigningOptions& options, const SidecarSetup& setup);

// Always {"valid": false, "signer": null, "signed_at": null, "error":
// "Signature verification not yet implemented."}; `pdf_data` is not read.
CommandResult verify_signature(const std::string& pdf_data);

}  // namespace quillspan::commands
