/*
 * Turns the page's JSON arguments into typed values, or throws an ArgumentError that names the key
 * and the command. The top-level readers locate a key with find or require and stop through fail,
 * so code after a check can rely on the type. Fields of a nested record go another way: free
 * helpers write a reason text, and required_signing_options throws it under the outer key. File
 * contents may be text, a binary value or a marker for a byte part, and the byte forms are tried
 * first. The reader keeps references to the arguments and parts, not copies.
 */
#include "argument_reader.h"

#include "byte_call.h"
#include "commands/strict_json.h"

namespace quillspan::bridge {
namespace {

using nlohmann::json;

std::string mismatch(const char* expected, const json& found) {
  return std::string("expected ") + expected + ", found " + describe_json_kind(found);
}

// One string field of a nested record; sets `reason` when it does not fit.
std::optional<std::string> record_string(const json& record, const char* key, bool required, std::string& reason) {
  // There are three outcomes: the text, nothing with `reason` set for an error, and nothing with
  // `reason` untouched for an absent optional field. Callers must test `reason` to tell the last
  // two apart.
  const auto it = record.find(key);
  // Null counts as absent only for an optional field. A required field that is null goes on to the
  // type check and is reported as a mismatch, not as a missing key.
  if (it == record.end() || (!required && it->is_null())) {
    if (required) reason = std::string("missing key `") + key + "`";
    return std::nullopt;
  }
  if (!it->is_string()) {
    reason = std::string("key `") + key + "`: " + mismatch("a string", *it);
    return std::nullopt;
  }
  return it->get<std::string>();
}

// The bytes that `value` holds or marks, if it is bytes: a marker's part
// (the byte channel has checked that each marker names one) or a binary value.
std::optional<commands::FileData> bytes_in(const json& value, const std::vector<platform::SharedBytes>& parts) {
  // The result views the bytes inside `value`, so `value` must stay alive and unchanged while it
  // is used.
  if (value.is_binary()) return commands::FileData::view_of(value.get_binary());
  const long index = byte_marker_index(value);
  // The sign is tested before the cast, since -1 would become a huge index. With two parts,
  // indexes 0 and 1 give bytes and 2 gives nothing.
  if (index >= 0 && static_cast<std::size_t>(index) < parts.size())
    return commands::FileData::of(parts[static_cast<std::size_t>(index)]);
  return std::nullopt;
}

// A file-contents field of a nested record: text or bytes.
std::optional<commands::FileData> record_file_data(const json& record, const char* key,
                                                   const std::vector<platform::SharedBytes>& parts,
                                                   std::string& reason) {
  const auto it = record.find(key);
  // Bytes come before text because a marker is an object and would fail the string check below.
  if (it != record.end())
    if (auto bytes = bytes_in(*it, parts)) return bytes;
  auto text = record_string(record, key, true, reason);
  if (!text) return std::nullopt;
  return commands::FileData(std::move(*text));
}

}  // namespace

std::string describe_json_kind(const json& value) {
  return commands::json_kind(value);
}

// The default argument binds to this lasting empty list. A temporary would be destroyed after the
// constructor call and leave m_parts dangling.
const std::vector<platform::SharedBytes> ArgumentReader::k_no_parts;

ArgumentReader::ArgumentReader(std::string command, const json& args, const std::vector<platform::SharedBytes>& parts)
    : m_command(std::move(command)), m_args(args), m_parts(parts) {}

const json* ArgumentReader::find(const std::string& key) const {
  // Arguments that are null, an array or a plain value act like an object without keys: required
  // reads report a missing key and optional reads give nothing.
  if (!m_args.is_object()) return nullptr;
  const auto it = m_args.find(key);
  return it == m_args.end() ? nullptr : &*it;
}

void ArgumentReader::fail(const std::string& key, const std::string& reason) const {
  throw ArgumentError("invalid args `" + key + "` for command `" + m_command + "`: " + reason);
}

const json& ArgumentReader::require(const std::string& key) const {
  const json* value = find(key);
  // Only an absent key fails here. A key that holds null is returned, and the calling reader
  // judges its type.
  if (!value) fail(key, "command " + m_command + " missing required key " + key);
  return *value;
}

std::string ArgumentReader::required_string(const std::string& key) const {
  const json& value = require(key);
  if (!value.is_string()) fail(key, mismatch("a string", value));
  return value.get<std::string>();
}

commands::FileData ArgumentReader::required_file_data(const std::string& key) const {
  const json& value = require(key);
  if (auto bytes = bytes_in(value, m_parts)) return std::move(*bytes);
  if (!value.is_string()) fail(key, mismatch("a string", value));
  return commands::FileData(value.get<std::string>());
}

std::optional<std::string> ArgumentReader::optional_string(const std::string& key) const {
  const json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail(key, mismatch("a string", *value));
  return value->get<std::string>();
}

std::optional<std::vector<std::string>> ArgumentReader::optional_string_list(const std::string& key) const {
  const json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_array()) fail(key, mismatch("an array of strings", *value));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < value->size(); ++i) {
    const json& item = (*value)[i];
    // One wrong item rejects the whole list, and the position counts from 0: for ["a", 5] the
    // reason begins with "item 1".
    if (!item.is_string()) fail(key, "item " + std::to_string(i) + ": " + mismatch("a string", item));
    items.push_back(item.get<std::string>());
  }
  return items;
}

std::vector<std::string> ArgumentReader::required_string_list(const std::string& key) const {
  // The optional reader gives nothing for null, and dereferencing that would be undefined, so null
  // is rejected first. An absent key has already thrown in require.
  if (require(key).is_null()) fail(key, mismatch("an array of strings", nullptr));
  return *optional_string_list(key);
}

double ArgumentReader::required_number(const std::string& key) const {
  const json& value = require(key);
  if (!value.is_number()) fail(key, mismatch("a number", value));
  return value.get<double>();
}

std::optional<double> ArgumentReader::optional_number(const std::string& key) const {
  const json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_number()) fail(key, mismatch("a number", *value));
  return value->get<double>();
}

const json& ArgumentReader::value(const std::string& key) const {
  // Static, so that the reference returned for a missing key stays valid after the call.
  static const json k_null;
  const json* found = find(key);
  return found ? *found : k_null;
}

commands::SigningOptions ArgumentReader::required_signing_options(const std::string& key) const {
  const json& value = require(key);
  if (!value.is_object()) fail(key, mismatch("an object", value));
  // Shared by both lambdas below. It stays empty until the first failure, which throws at once, so
  // no old text can spill over to the next field.
  std::string reason;
  commands::SigningOptions options;
  const auto take = [&](const char* field, bool required) {
    auto text = record_string(value, field, required, reason);
    if (!reason.empty()) fail(key, reason);
    return text;
  };
  const auto take_file = [&](const char* field) {
    auto data = record_file_data(value, field, m_parts, reason);
    if (!reason.empty()) fail(key, reason);
    // The dereference holds because record_file_data returns nothing only after setting `reason`,
    // which has thrown above.
    return *data;
  };
  // The fields are read in this order, so when several are wrong the first of them decides the
  // error text.
  options.pdf_data = take_file("pdf_data");
  options.certificate_data = take_file("certificate_data");
  options.password = *take("password", true);
  options.reason = take("reason", false);
  options.location = take("location", false);
  return options;
}

}  // namespace quillspan::bridge
