/*
 * Converts a recognition reply from JSON text to typed records, and those records back to JSON for
 * the page. Reading goes down from the reply to its blocks and their words, passing along a path
 * that tells error messages where a fault lies. The nested readers report a wrong shape by
 * throwing, and the public reader turns that into a failed outcome. Writing starts from the
 * records alone, so unknown keys in the reply do not reach the page.
 */
#include "ocr_result.h"

#include "commands/strict_json.h"

namespace quillspan::commands::ocr {
namespace {

using nlohmann::json;

constexpr std::size_t k_bounds_count = 4;

std::array<double, 4> read_bounds(const json& value, const std::string& path) {
  // The kind is checked before the count because a JSON object has a size too, and one with four
  // keys would pass the count.
  if (!value.is_array())
    throw JsonShapeError("`" + path + "`: expected an array of 4 numbers, found " + json_kind(value));
  if (value.size() != k_bounds_count)
    throw JsonShapeError("`" + path + "`: expected 4 numbers, found " + std::to_string(value.size()));
  std::array<double, 4> bounds{};
  for (std::size_t i = 0; i < k_bounds_count; ++i)
    bounds[i] = json_number(value[i], path + "[" + std::to_string(i) + "]");
  return bounds;
}

OcrWord read_word(const json& value, const std::string& path) {
  const JsonFields fields(value, path);
  OcrWord word;
  word.text = fields.required_string("text");
  word.confidence = fields.required_number("confidence");
  word.bounds = read_bounds(fields.required_array("bounds"), fields.path_of("bounds"));
  return word;
}

OcrTextBlock read_block(const json& value, const std::string& path) {
  const JsonFields fields(value, path);
  OcrTextBlock block;
  block.text = fields.required_string("text");
  block.confidence = fields.required_number("confidence");
  block.bounds = read_bounds(fields.required_array("bounds"), fields.path_of("bounds"));
  // A null pointer stands for no list, which leaves `block.words` empty.
  if (const json* words = fields.defaulted_array("words")) {
    for (std::size_t i = 0; i < words->size(); ++i)
      block.words.push_back(read_word((*words)[i], fields.path_of("words") + "[" + std::to_string(i) + "]"));
  }
  return block;
}

OcrResult read_fields(const json& value) {
  // The empty path marks the top level, so block paths start directly with "text_blocks[0]".
  const JsonFields fields(value, "");
  OcrResult result;
  result.success = fields.required_bool("success");
  if (const json* blocks = fields.defaulted_array("text_blocks")) {
    for (std::size_t i = 0; i < blocks->size(); ++i)
      result.text_blocks.push_back(read_block((*blocks)[i], "text_blocks[" + std::to_string(i) + "]"));
  }
  // A missing text becomes empty, whereas `error` stays optional so that no error remains distinct
  // from an empty message.
  result.full_text = fields.defaulted_string("full_text").value_or("");
  result.error = fields.nullable_string("error");
  return result;
}

}  // namespace

Outcome<OcrResult> read_ocr_result(std::string_view reply) {
  auto parsed = parse_strict_json(reply);
  if (!parsed.ok()) return Outcome<OcrResult>::failure(parsed.error());
  // `read_fields` stops at the first fault by throwing, so a partly filled result is never
  // returned.
  try {
    return Outcome<OcrResult>::success(read_fields(parsed.value()));
  } catch (const JsonShapeError& error) {
    return Outcome<OcrResult>::failure(error.what());
  }
}

nlohmann::ordered_json ocr_result_json(const OcrResult& result) {
  nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
  for (const auto& block : result.text_blocks) {
    nlohmann::ordered_json entry;
    entry["text"] = block.text;
    entry["confidence"] = block.confidence;
    entry["bounds"] = block.bounds;
    // An empty list is left out, so a reply with "words": [] and one without the key give the same
    // answer.
    if (!block.words.empty()) {
      nlohmann::ordered_json words = nlohmann::ordered_json::array();
      for (const auto& word : block.words)
        words.push_back({{"text", word.text}, {"confidence", word.confidence}, {"bounds", word.bounds}});
      entry["words"] = std::move(words);
    }
    blocks.push_back(std::move(entry));
  }
  nlohmann::ordered_json answer;
  answer["success"] = result.success;
  answer["text_blocks"] = std::move(blocks);
  answer["full_text"] = result.full_text;
  answer["error"] = result.error ? nlohmann::ordered_json(*result.error) : nlohmann::ordered_json(nullptr);
  return answer;
}

}  // namespace quillspan::commands::ocr
