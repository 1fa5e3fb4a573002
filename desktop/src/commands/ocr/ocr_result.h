// The recognition reply: its strict reader and the answer written from it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"

namespace quillspan::commands::ocr {

// One recognised word of a line: its text, confidence (0 to 1) and box,
// in the same units as the line's bounds.
struct OcrWord {
  std::string text;
  double confidence = 0;
  std::array<double, 4> bounds{};
};

// One recognised line; bounds are x, y, width, height as fractions of the
// image's width and height, origin at its top-left corner. `words` holds
// the line's words in order when the engine reports them (the answer then
// carries them as "words", an addition the page may use to place each word).
struct OcrTextBlock {
  std::string text;
  double confidence = 0;  // 0 to 1
  std::array<double, 4> bounds{};
  std::vector<OcrWord> words;
};

struct OcrResult {
  bool success = false;
  std::vector<OcrTextBlock> text_blocks;
  std::string full_text;
  std::optional<std::string> error;
};

// Reads one reply. "success" is required; "text_blocks" and "full_text" may
// be missing (an empty list, an empty text); "error" may be missing or null.
// Every block needs "text", "confidence" and "bounds" (exactly four numbers);
// its "words", when present, is a list of objects of the same three keys.
// Unknown keys are ignored. Fails with a description of the first fault: a
// syntax error, characters after the value, a key given twice, a missing
// key or a value of the wrong type.
Outcome<OcrResult> read_ocr_result(std::string_view reply);

// The answer for the page, written anew: "success", "text_blocks" (each
// "text", "confidence", "bounds", then "words" when the line has any),
// "full_text", "error" (null when absent).
nlohmann::ordered_json ocr_result_json(const OcrResult& result);

}  // namespace quillspan::commands::ocr
