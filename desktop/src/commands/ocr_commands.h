// The text recognition commands, with Tesseract as the recognition engine.
#pragma once

#include <optional>
#include <string>

#include "file_data.h"
#include "ocr/tesseract_engine.h"
#include "outcome.h"

namespace quillspan::commands {

// The arguments of `perform_ocr`: the image (bytes or base64 text) and an
// optional language.
struct OcrArguments {
  FileData image_data;
  std::optional<std::string> language;
};

// How many recognitions may run at the same time; further calls wait.
constexpr unsigned k_concurrent_recognitions = 2;

// Answers {"available", "platform": "linux", "engine": "tesseract"}:
// "available" is true when the configured Tesseract program (an absolute
// path, never looked up in PATH) can run and its English language data is
// installed. Starts nothing, so it can answer
// on the main thread.
CommandResult is_ocr_available();

// Recognises the lines of text in one image with Tesseract and answers
// {"success", "text_blocks", "full_text", "error"}. The image is written to a
// new per-call file in the temporary directory, which is removed on every
// path. "language" is accepted and not used. Fails with
// "Failed to decode image: <cause>" (not canonical base64),
// "Failed to write temp file: <cause>", "Failed to execute OCR: <cause>"
// (Tesseract cannot be started), "OCR failed: <standard error>" (Tesseract
// fails or prints nothing) or "Failed to parse OCR result: <cause> - Raw:
// <output>". An image that Tesseract cannot read is an answer with "success"
// false and the reason in "error".
CommandResult perform_ocr(const OcrArguments& arguments);

// `perform_ocr` with another engine program (tests use stand-ins).
CommandResult perform_ocr_with(const OcrArguments& arguments, const ocr::RecognitionEngine& engine);

// True when `program` is an absolute path to a file this process may run.
bool is_runnable_program(const std::string& program);

}  // namespace quillspan::commands
