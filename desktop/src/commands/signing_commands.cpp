/*
 * Signs a PDF by passing a JSON request to a script run as a child process and reading its JSON
 * answer. The size of the certificate, the script's presence and the runtime path are checked
 * before the process is started. Problems the user can act on, such as a missing script or a
 * timeout, come back as an answer with success false. Failures to start the child, talk to it or
 * understand its output reject the command.
 */
#include "signing_commands.h"

#include "child_process.h"
#include "path_text.h"
#include "signing/sidecar_location.h"
#include "signing/sidecar_protocol.h"

namespace quillspan::commands {
namespace {

constexpr const char* k_verification_pending = "Signature verification not yet implemented.";
constexpr const char* k_certificate_too_large =
    "The certificate file is larger than 4 MB, far more than a certificate file holds, and was not read. Choose the "
    ".p12 or .pfx file of your certificate.";

// Chooses the message by the stage that failed. A wait failure leaves the switch and takes the
// text after it; the time limit shares that path, though sign_pdf_with answers it before calling
// here.
std::string failure_text(const ChildFailure& failure) {
  switch (failure.stage) {
    case ChildStage::start:
      return "Failed to spawn sidecar: " + failure.cause;
    case ChildStage::write:
      return "Failed to write to sidecar: " + failure.cause;
    case ChildStage::wait:
    case ChildStage::time_limit:
      break;
  }
  return "Failed to wait for sidecar: " + failure.cause;
}

}  // namespace

CommandResult sign_pdf(const SigningOptions& options) {
  const auto resources = signing::application_resource_folder();
  if (!resources.ok()) return CommandResult::failure("Failed to get resource dir: " + resources.error());
  // The runtime and time limit keep the defaults of SidecarSetup, as just the two folders are
  // given.
  return sign_pdf_with(options, {resources.value(), signing::development_source_folder()});
}

CommandResult sign_pdf_with(const SigningOptions& options, const SidecarSetup& setup) {
  // The script would hold the file several times over and fail with its own
  // stack trace; no certificate file comes near this size.
  if (options.certificate_data.size_at_most() > k_max_certificate_bytes)
    return CommandResult::success(signing::signing_result(false, std::nullopt, k_certificate_too_large));

  // On a miss, `path` is the last place tried, which is what the message below shows.
  const auto script = signing::locate_sidecar(setup.resource_folder, setup.development_folder);
  if (!script.found)
    return CommandResult::success(signing::signing_result(false, std::nullopt, "Sidecar not found at: " + script.path));

  const auto request = signing::sidecar_request(options);
  if (!request.ok()) return CommandResult::failure("Failed to serialize command: " + request.error());

  if (!is_absolute_program(setup.runtime))
    return CommandResult::failure("Failed to spawn sidecar: the script runtime is not an absolute path: " +
                                  setup.runtime);
  // The request goes to the child as input and not as an argument, because it holds two whole
  // files as base64 text, which can exceed the system's limit for arguments.
  const ChildRun run = run_child({{setup.runtime, script.path}, {}, request.value(), setup.time_limit});
  if (run.failure && run.failure->stage == ChildStage::time_limit) {
    // Cut to whole seconds, with milliseconds for limits under one second: 90500 ms reads "90 s"
    // and 250 ms reads "250 ms".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(setup.time_limit).count();
    return CommandResult::success(signing::signing_result(
        false, std::nullopt,
        "Signing took longer than " +
            (seconds > 0 ? std::to_string(seconds) + " s" : std::to_string(setup.time_limit.count()) + " ms") +
            " and was stopped. The certificate file may demand an unusual amount of work to open."));
  }
  // Tested before succeeded(), so that a child that could not be run is not reported as a script
  // that failed.
  if (run.failure) return CommandResult::failure(failure_text(*run.failure));
  // The script ran but ended badly, so its standard error becomes the answer's error text and its
  // output is not parsed.
  if (!run.succeeded())
    return CommandResult::success(
        signing::signing_result(false, std::nullopt, "Sidecar failed: " + lossy_utf8(run.errors)));

  // Invalid bytes are replaced first, because the output may be quoted in the error message, which
  // must be valid text.
  const std::string output = lossy_utf8(run.output);
  const auto response = signing::read_sidecar_response(output);
  if (!response.ok())
    return CommandResult::failure("Failed to parse sidecar response: " + response.error() + " - Raw: " + output);
  const auto& answer = response.value();
  // The script's own verdict is passed on unchanged: a well-formed answer with success false is
  // still a successful command.
  return CommandResult::success(signing::signing_result(answer.success, answer.pdf_base64, answer.error));
}

CommandResult verify_signature(const std::string&) {
  nlohmann::ordered_json answer;
  answer["valid"] = false;
  answer["signer"] = nullptr;
  answer["signed_at"] = nullptr;
  answer["error"] = k_verification_pending;
  return CommandResult::success(std::move(answer));
}

}  // namespace quillspan::commands
