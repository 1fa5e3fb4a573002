// The text recognition commands.
#pragma once

#include <optional>
#include <string>

#include "outcome.h"

namespace quillspan::commands {

// The arguments of `perform_ocr`: base64 image text and an optional language.
struct OcrArguments {
  std::string image_data;
  std::optional<std::string> language;
};

// Answers {"available", "platform": "linux", "engine": "tesseract"}, where
// "available" tells whether a `tesseract` program is on the search path.
// Quick enough to run on the main thread.
CommandResult is_ocr_available();

// Text recognition is not built yet: fails with a text saying so.
CommandResult perform_ocr(const OcrArguments& arguments);

// True when `program` names an executable file in one of the PATH folders.
bool program_on_path(const std::string& program);

} // namespace quillspan::commands
