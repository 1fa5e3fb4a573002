// How Tesseract is found and started.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/child_process.h"
#include "commands/helper_programs.h"

namespace quillspan::commands::ocr {

// The program that recognises an image and how it is started.
struct RecognitionEngine {
  std::string program = helper_programs().tesseract;  // an absolute path, never looked up in PATH
  std::string language = "eng";                       // Tesseract's default language
  // Generous for a large page on a slow machine; past it the run is killed.
  std::chrono::milliseconds time_limit = std::chrono::minutes(5);
};

// The file of `language`'s trained data where Tesseract would load it: under
// $TESSDATA_PREFIX when that is set, else in the usual Debian folders. Does
// not start Tesseract. Nothing when no such file exists.
std::optional<std::string> find_language_data(const std::string& language);

// The child-process request that recognises the image at `image_path` and
// prints Tesseract's "tsv" output on standard output. Tesseract runs on one
// thread (OpenMP otherwise spins on every core and, on a busy machine, is many
// times slower) and in the C locale, whose numbers the TSV reader expects.
ChildRequest recognition_request(const RecognitionEngine& engine, const std::string& image_path);

// True when Tesseract's standard error says it could not read the image
// (Leptonica's pixRead messages), as opposed to a failure of the engine.
bool reports_unreadable_image(std::string_view errors);

// True when `bytes` start like an image file that Tesseract reads (PNG,
// JPEG, GIF, TIFF, BMP, WebP, PNM). Tesseract takes any other file for a
// list of image paths to read, so nothing else may reach it.
bool has_image_signature(std::string_view bytes);

}  // namespace quillspan::commands::ocr
