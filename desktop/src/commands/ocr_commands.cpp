/*
 * Runs text recognition on one image and turns each way it can end into a command answer or a
 * command error. The image is decoded and its signature checked, then it goes into a temporary
 * file, through the child process and into the table parser. The parser's JSON reply is read back
 * and written once more in the final answer's shape. A format that is not recognised, an image the
 * engine cannot read and a run past its time limit become answers with an error text; other faults
 * reject the command.
 */
#include "ocr_commands.h"

#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "base64.h"
#include "child_process.h"
#include "ocr/ocr_result.h"
#include "ocr/temp_image.h"
#include "ocr/tesseract_reply.h"
#include "path_text.h"
#include "strict_json.h"

namespace quillspan::commands {
namespace {

constexpr const char* k_platform = "linux";
constexpr const char* k_engine = "tesseract";
constexpr const char* k_unknown_format =
    "The image is not in a format the recognition engine reads (PNG, JPEG, GIF, TIFF, BMP, WebP or PNM)";

// Whole seconds are cut, not rounded: 300000 ms gives "300 s" and 1500 ms gives "1 s". Below one
// second the milliseconds are shown, so 500 ms does not read as "0 s".
std::string seconds_text(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return seconds > 0 ? std::to_string(seconds) + " s" : std::to_string(limit.count()) + " ms";
}

std::string parse_failure(const std::string& cause, std::string_view raw) {
  return "Failed to parse OCR result: " + cause + " - Raw: " + std::string(raw);
}

// The engine's reply for one finished run, or the command's error.
// The engine's table: leading white space and the final line breaks
// removed, but not a trailing tab, which is the empty text of the last row
// (the output of a page without text ends so).
std::string_view table_of(std::string_view output) {
  const auto first = output.find_first_not_of(" \t\r\n");
  // Output of nothing but white space has no table, and its tabs are not kept.
  if (first == std::string_view::npos) return {};
  output.remove_prefix(first);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.remove_suffix(1);
  return output;
}

Outcome<std::string> reply_of(const ChildRun& run) {
  // Converted before any use, since the text ends up in JSON, which must be valid UTF-8. The views
  // taken below point into this string.
  const std::string output = lossy_utf8(run.output);
  const std::string_view trimmed = trim_white_space(output);
  const std::string errors = lossy_utf8(run.errors);
  // Must come before the general failure test, which would otherwise reject the command for a mere
  // bad image.
  if (!run.succeeded() && ocr::reports_unreadable_image(errors))
    return Outcome<std::string>::success(ocr::failure_reply(std::string(trim_white_space(errors))));
  // A run that exits well but prints nothing is a failure too. The message prefers standard error
  // and falls back to the output when that is empty.
  if (!run.succeeded() || trimmed.empty())
    return Outcome<std::string>::failure("OCR failed: " + (errors.empty() ? std::string(trimmed) : errors));
  // The fully trimmed text would not do here: a last row with an empty text column would lose its
  // tab and have 11 columns in place of 12.
  auto lines = ocr::lines_from_tsv(table_of(output));
  if (!lines.ok()) return Outcome<std::string>::failure(parse_failure(lines.error(), trimmed));
  return Outcome<std::string>::success(ocr::success_reply(lines.value()));
}

}  // namespace

bool is_runnable_program(const std::string& program) {
  // The absolute-path test comes first, so access does not resolve a relative name against the
  // current folder.
  return is_absolute_program(program) && access(program.c_str(), X_OK) == 0;
}

CommandResult is_ocr_available() {
  const ocr::RecognitionEngine engine;
  nlohmann::ordered_json answer;
  answer["available"] = is_runnable_program(engine.program) && ocr::find_language_data(engine.language).has_value();
  answer["platform"] = k_platform;
  answer["engine"] = k_engine;
  return CommandResult::success(std::move(answer));
}

CommandResult perform_ocr(const OcrArguments& arguments) {
  return perform_ocr_with(arguments, {});
}

CommandResult perform_ocr_with(const OcrArguments& arguments, const ocr::RecognitionEngine& engine) {
  const auto image = arguments.image_data.bytes();
  if (!image.ok()) return CommandResult::failure("Failed to decode image: " + image.error());
  // Done before anything is written to disk, so an unknown format costs neither a file nor a
  // process.
  if (!ocr::has_image_signature(image.value())) {
    ocr::OcrResult unreadable;
    unreadable.error = k_unknown_format;
    return CommandResult::success(ocr::ocr_result_json(unreadable));
  }

  // Checked before the temporary file is made, since a bad engine path needs no image on disk.
  if (!is_absolute_program(engine.program))
    return CommandResult::failure("Failed to execute OCR: the recognition engine is not an absolute path: " +
                                  engine.program);
  auto file = ocr::TempImageFile::create(image.value());
  if (!file.ok()) return CommandResult::failure("Failed to write temp file: " + file.error());
  const ChildRun run = run_child(ocr::recognition_request(engine, file.value().path()));
  // The file goes as soon as run_child returns, before the output is parsed. Returns before this
  // point rely on the destructor.
  file.value().remove();
  // Must precede the general failure test below, which would report the time limit as a command
  // error.
  if (run.failure && run.failure->stage == ChildStage::time_limit) {
    // A run that does not end is the recognition service failing: reported
    // inside the answer, like the engine's own failures.
    ocr::OcrResult stopped;
    stopped.error = "Text recognition took longer than " + seconds_text(engine.time_limit) +
                    " and was stopped. Try a smaller image or a lower resolution.";
    return CommandResult::success(ocr::ocr_result_json(stopped));
  }
  if (run.failure) return CommandResult::failure("Failed to execute OCR: " + run.failure->cause);

  const auto reply = reply_of(run);
  if (!reply.ok()) return CommandResult::failure(reply.error());
  // Success and failure replies pass through the same reader, so both reach the page in the one
  // shape that ocr_result_json writes.
  const auto result = ocr::read_ocr_result(reply.value());
  if (!result.ok()) return CommandResult::failure(parse_failure(result.error(), reply.value()));
  return CommandResult::success(ocr::ocr_result_json(result.value()));
}

}  // namespace quillspan::commands
