/*
 * Translates between signing options, the JSON request for the script and the JSON answer it
 * prints. Exceptions of the JSON library and of the field reader stop here and become failed
 * outcomes, so callers test a result and need no try block. Absent optional texts are written as
 * null, which keeps each key present in the request and in the final answer.
 */
#include "sidecar_protocol.h"

#include "commands/strict_json.h"

namespace quillspan::commands::signing {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  // Both arms are built as JSON values, because the conditional operator needs one common type for
  // a text and a null.
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

Outcome<std::string> sidecar_request(const SigningOptions& options) {
  nlohmann::ordered_json request;
  request["action"] = "sign";
  request["pdfBase64"] = options.pdf_data.base64();
  request["certBase64"] = options.certificate_data.base64();
  request["password"] = options.password;
  request["reason"] = optional_text(options.reason);
  request["location"] = optional_text(options.location);
  // The exception comes from dump, which throws when a text, such as the password or the reason,
  // is not valid UTF-8.
  try {
    return Outcome<std::string>::success(request.dump());
  } catch (const nlohmann::json::exception& error) {
    return Outcome<std::string>::failure(error.what());
  }
}

Outcome<SidecarResponse> read_sidecar_response(std::string_view output) {
  auto parsed = parse_strict_json(output);
  if (!parsed.ok()) return Outcome<SidecarResponse>::failure(parsed.error());
  try {
    // A wrong type or a missing required field surfaces as JsonShapeError, caught below. Syntax
    // faults have already been returned by the parser above.
    const JsonFields fields(parsed.value(), "");
    SidecarResponse response;
    response.success = fields.required_bool("success");
    response.pdf_base64 = fields.nullable_string("pdfBase64");
    response.error = fields.nullable_string("error");
    return Outcome<SidecarResponse>::success(std::move(response));
  } catch (const JsonShapeError& error) {
    return Outcome<SidecarResponse>::failure(error.what());
  }
}

nlohmann::ordered_json signing_result(bool success, const std::optional<std::string>& data,
                                      const std::optional<std::string>& error) {
  nlohmann::ordered_json result;
  result["success"] = success;
  result["data"] = optional_text(data);
  result["error"] = optional_text(error);
  return result;
}

}  // namespace quillspan::commands::signing
