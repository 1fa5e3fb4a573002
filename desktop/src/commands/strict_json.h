// Strict reading of the JSON answers that helper processes print: one value,
// no key given twice, every known key of the expected type.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "outcome.h"

namespace quillspan::commands {

// Parses `text` as exactly one JSON value (white space around it allowed).
// Fails with a description of the first fault: a syntax error with its
// position, characters after the value, or a key given twice in one object
// ("duplicate field `<key>`").
Outcome<nlohmann::json> parse_strict_json(std::string_view text);

// Thrown by the field readers below; what() describes the fault, naming the
// field by its path ("text_blocks[1].bounds").
class JsonShapeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "null", "the boolean true", "the number 5", "a string", "an array", "an object".
std::string json_kind(const nlohmann::json& value);

// Reads the fields of one JSON object. Keys that no reader asks for are
// ignored. Every reader throws `JsonShapeError` for a value of another type;
// the required readers also for a missing key.
class JsonFields {
 public:
  // Throws `JsonShapeError` when `value` is not an object. `path` names the
  // object in messages (empty for the top level).
  JsonFields(const nlohmann::json& value, std::string path);

  bool required_bool(const std::string& key) const;
  double required_number(const std::string& key) const;
  std::string required_string(const std::string& key) const;
  const nlohmann::json& required_array(const std::string& key) const;
  // Missing reads as nothing; null is a type error.
  std::optional<std::string> defaulted_string(const std::string& key) const;
  const nlohmann::json* defaulted_array(const std::string& key) const;
  // Missing and null both read as nothing.
  std::optional<std::string> nullable_string(const std::string& key) const;

  // The path of `key` inside this object, for messages and nested readers.
  std::string path_of(const std::string& key) const;

 private:
  const nlohmann::json* find(const std::string& key) const;
  const nlohmann::json& require(const std::string& key) const;
  [[noreturn]] void mismatch(const std::string& key, const char* expected, const nlohmann::json& found) const;

  const nlohmann::json& m_object;
  std::string m_path;
};

// A JSON number as a double; throws `JsonShapeError` naming `path` otherwise.
double json_number(const nlohmann::json& value, const std::string& path);

// `text` without leading and trailing ASCII white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillspan::commands
