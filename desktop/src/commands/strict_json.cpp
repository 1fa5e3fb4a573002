/*
 * Turns text into a JSON value and reads typed fields from it, reporting faults in two ways:
 * parse_strict_json returns a failed Outcome, while JsonFields and json_number throw
 * JsonShapeError with the field's path. A JsonFields holds only a reference to its object, and the
 * arrays it hands out lie inside that object, so the parsed value must outlive both.
 */
#include "strict_json.h"

#include <set>
#include <vector>

namespace quillspan::commands {
namespace {

using nlohmann::json;

constexpr std::string_view k_white_space = " \t\r\n\f\v";

// nlohmann prefixes its messages with "[json.exception.<kind>.<id>] ".
std::string without_exception_tag(const std::string& message) {
  // With position 0, rfind tests only for a prefix. "[json.exception.parse_error.101] parse error"
  // becomes "parse error"; the 2 skips the bracket and the space.
  if (message.rfind("[json.exception.", 0) != 0) return message;
  const auto end = message.find("] ");
  return end == std::string::npos ? message : message.substr(end + 2);
}

}  // namespace

Outcome<json> parse_strict_json(std::string_view text) {
  // nlohmann keeps the last of two equal keys; the parser callback sees every
  // key, so duplicates are found while parsing.
  std::vector<std::set<std::string>> open_objects;
  // Keeps the first repeated key; once it is set, later keys are no longer recorded.
  std::optional<std::string> duplicate;
  const auto watch_keys = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == json::parse_event_t::key && !duplicate) {
      const auto& key = parsed.get_ref<const std::string&>();
      // The innermost open object's set is last: {"a":1,"a":2} fails the second insert, while
      // {"a":{"a":1}} passes because the inner key has its own set.
      if (!open_objects.back().insert(key).second) duplicate = key;
    }
    // Returning false would make the parser discard the element just reported.
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), watch_keys);
    if (duplicate) return Outcome<json>::failure("duplicate field `" + *duplicate + "`");
    return Outcome<json>::success(std::move(value));
  } catch (const json::exception& error) {
    // A key repeated before the syntax error is the earlier fault, so it is the one reported.
    if (duplicate) return Outcome<json>::failure("duplicate field `" + *duplicate + "`");
    return Outcome<json>::failure(without_exception_tag(error.what()));
  }
}

// Only booleans and numbers show their value; strings, arrays and objects are named by type, so
// their contents stay out of messages.
std::string json_kind(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("the boolean ") + (value.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "the number " + value.dump();
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

JsonFields::JsonFields(const json& value, std::string path) : m_object(value), m_path(std::move(path)) {
  // Refusing other types here lets the readers search m_object without checking its type again.
  if (!value.is_object())
    throw JsonShapeError((m_path.empty() ? std::string("the reply") : "`" + m_path + "`") +
                         ": expected an object, found " + json_kind(value));
}

std::string JsonFields::path_of(const std::string& key) const {
  return m_path.empty() ? key : m_path + "." + key;
}

const json* JsonFields::find(const std::string& key) const {
  const auto it = m_object.find(key);
  return it == m_object.end() ? nullptr : &*it;
}

const json& JsonFields::require(const std::string& key) const {
  if (const json* value = find(key)) return *value;
  throw JsonShapeError("missing field `" + path_of(key) + "`");
}

// Never returns, so a reader can call get right after its check, knowing that the type matches.
void JsonFields::mismatch(const std::string& key, const char* expected, const json& found) const {
  throw JsonShapeError("`" + path_of(key) + "`: expected " + expected + ", found " + json_kind(found));
}

bool JsonFields::required_bool(const std::string& key) const {
  const json& value = require(key);
  if (!value.is_boolean()) mismatch(key, "a boolean", value);
  return value.get<bool>();
}

double JsonFields::required_number(const std::string& key) const {
  return json_number(require(key), path_of(key));
}

std::string JsonFields::required_string(const std::string& key) const {
  const json& value = require(key);
  if (!value.is_string()) mismatch(key, "a string", value);
  return value.get<std::string>();
}

const json& JsonFields::required_array(const std::string& key) const {
  const json& value = require(key);
  if (!value.is_array()) mismatch(key, "an array", value);
  return value;
}

std::optional<std::string> JsonFields::defaulted_string(const std::string& key) const {
  const json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) mismatch(key, "a string", *value);
  return value->get<std::string>();
}

const json* JsonFields::defaulted_array(const std::string& key) const {
  const json* value = find(key);
  if (value && !value->is_array()) mismatch(key, "an array", *value);
  return value;
}

std::optional<std::string> JsonFields::nullable_string(const std::string& key) const {
  const json* value = find(key);
  // Null has to be let through before the string check, which would otherwise report it as a
  // mismatch.
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) mismatch(key, "a string or null", *value);
  return value->get<std::string>();
}

double json_number(const json& value, const std::string& path) {
  // Integers count as numbers too; beyond 2^53 the double may be rounded.
  if (!value.is_number()) throw JsonShapeError("`" + path + "`: expected a number, found " + json_kind(value));
  return value.get<double>();
}

std::string_view trim_white_space(std::string_view text) {
  const auto first = text.find_first_not_of(k_white_space);
  // Text that is empty or all white space ends here, since substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(k_white_space);
  // The result views the caller's characters and copies nothing. For "  ab " first is 2 and last
  // is 3, giving a length of 3 - 2 + 1 = 2.
  return text.substr(first, last - first + 1);
}

}  // namespace quillspan::commands
