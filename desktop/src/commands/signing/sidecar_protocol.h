// The request that the signing script reads and the answer it prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"
#include "commands/signing_commands.h"

namespace quillspan::commands::signing {

// The script's answer: "success" is required; "pdfBase64" and "error" may be
// missing or null.
struct SidecarResponse {
  bool success = false;
  std::optional<std::string> pdf_base64;
  std::optional<std::string> error;
};

// The request as one compact JSON object: "action" "sign", "pdfBase64",
// "certBase64", "password", "reason", "location" (null when absent), in this
// order. Fails with the writer's description when a text cannot be written.
Outcome<std::string> sidecar_request(const SigningOptions& options);

// Reads the script's standard output (white space around the value allowed).
// Keys other than the three are ignored; a key given twice, a value of the
// wrong type, a missing "success" or characters after the value fail with a
// description of the fault.
Outcome<SidecarResponse> read_sidecar_response(std::string_view output);

// The `SigningResult` answer: "success", "data", "error".
nlohmann::ordered_json signing_result(bool success, const std::optional<std::string>& data,
                                      const std::optional<std::string>& error);

}  // namespace quillspan::commands::signing
