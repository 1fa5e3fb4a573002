/*
 * Translates between command calls and the byte channel's form, in which JSON text holds markers
 * and the bytes travel beside it. Inbound, the announced lengths are checked against the body, the
 * body is cut into slices and the markers are checked against the slices. Outbound, binary values
 * are moved out of the result into parts and markers take their place. A marker's number is a
 * position in the part list, so lengths, parts and markers must keep one order. For answers sent
 * as JSON alone, binary values become base64 text instead.
 */
#include "byte_call.h"

#include <string_view>

#include "commands/base64.h"
#include "message_json.h"

namespace quillspan::bridge {
namespace {

using commands::Outcome;
using nlohmann::json;
using nlohmann::ordered_json;

// Calls and answers nest a few levels (the signing options); deeper is not a call.
constexpr int k_max_depth = 16;

// The part index of a marker {"__quillspanBytes": n}, or -1 when `value` is not one.
template <typename Json>
long marker_index(const Json& value) {
  // A marker has exactly one key and an unsigned whole number. An object with a second key, or
  // with -1 or 1.5 as its value, is ordinary data.
  if (!value.is_object() || value.size() != 1) return -1;
  const auto it = value.find(k_bytes_marker);
  if (it == value.end() || !it->is_number_unsigned()) return -1;
  return static_cast<long>(it->template get<std::uint64_t>());
}

// Whether every marker under `value` names one of `count` parts, within the depth bound.
bool markers_fit(const json& value, std::size_t count, int depth) {
  // The arguments themselves are depth 0, so depth 16 still passes and 17 fails, which also bounds
  // the recursion.
  if (depth > k_max_depth) return false;
  const long index = marker_index(value);
  // A marker is a leaf: with two parts, index 1 fits and 2 does not. Two markers may name the same
  // part, and a part may go unnamed.
  if (index >= 0) return static_cast<std::size_t>(index) < count;
  if (value.is_object() || value.is_array()) {
    for (const auto& item : value)
      if (!markers_fit(item, count, depth + 1)) return false;
  }
  return true;
}

// Moves the binary values under `value` into `parts`, leaving markers.
void take_parts(ordered_json& value, std::vector<ordered_json::binary_t::container_type>& parts) {
  if (value.is_binary()) {
    // The bytes must be moved out before the next line, which replaces the value that holds them.
    auto bytes = std::move(value.get_binary());
    value = ordered_json::object();
    // The size before the push is the index the part is about to get, so the first binary value is
    // marked 0.
    value[k_bytes_marker] = parts.size();
    parts.push_back(std::move(bytes));
    return;
  }
  if (value.is_object() || value.is_array())
    for (auto& item : value) take_parts(item, parts);
}

}  // namespace

std::optional<std::uint64_t> announced_body_size(const std::string& call_text) {
  if (nests_deeper_than(call_text, k_max_message_depth)) return std::nullopt;
  // With exceptions off, unreadable text yields a discarded value, which the object test below
  // turns away.
  const json call = json::parse(call_text, nullptr, false);
  if (!call.is_object()) return std::nullopt;
  const auto parts = call.find("parts");
  if (parts == call.end() || !parts->is_array()) return std::nullopt;
  std::uint64_t total = 0;
  for (const auto& length : *parts) {
    if (!length.is_number_unsigned()) return std::nullopt;
    const auto n = length.get<std::uint64_t>();
    // Written as a subtraction so that the test itself cannot overflow. A wrapped sum could
    // otherwise equal a small body's size. An empty list is valid and totals 0.
    if (n > UINT64_MAX - total) return std::nullopt;
    total += n;
  }
  return total;
}

long byte_marker_index(const json& value) {
  return marker_index(value);
}

Outcome<ByteCallMessage> read_byte_call(const std::string& call_text, platform::SharedBytes body) {
  using Result = Outcome<ByteCallMessage>;
  if (nests_deeper_than(call_text, k_max_message_depth)) return Result::failure("the call " + too_deep_reason());
  json call = json::parse(call_text, nullptr, false);
  if (!call.is_object()) return Result::failure("the call is not a JSON object");
  // This also proves that "parts" is an array of unsigned numbers, which the cutting loop below
  // takes for granted.
  const auto announced = announced_body_size(call_text);
  if (!announced) return Result::failure("the call lists no part lengths");
  // Equality must hold before any cutting: it keeps every slice inside the body and leaves no
  // bytes over.
  if (*announced != body.size())
    return Result::failure("the parts' lengths add up to " + std::to_string(*announced) + " bytes, the body holds " +
                           std::to_string(body.size()));
  ByteCallMessage message;
  std::size_t at = 0;
  for (const auto& length : call["parts"]) {
    // Lengths [3, 5] with a body of 8 bytes give slices at 0 and 3, and `at` ends at 8.
    const auto n = static_cast<std::size_t>(length.get<std::uint64_t>());
    message.parts.push_back(body.slice(at, n));
    at += n;
  }
  const auto args = call.find("args");
  if (args != call.end() && !markers_fit(*args, message.parts.size(), 0))
    return Result::failure("a byte marker names no part");
  call.erase("parts");
  message.call = std::move(call);
  return Result::success(std::move(message));
}

platform::ByteAnswer write_byte_answer(commands::CommandResult result) {
  ordered_json envelope = ordered_json::object();
  std::vector<ordered_json::binary_t::container_type> parts;
  envelope["ok"] = result.ok();
  if (result.ok()) {
    ordered_json value = std::move(result.value());
    take_parts(value, parts);
    envelope["value"] = std::move(value);
  } else {
    envelope["value"] = result.error();
  }
  ordered_json lengths = ordered_json::array();
  // The sizes are read now because the parts are moved away below, after which their sizes could
  // no longer be relied on.
  for (const auto& part : parts) lengths.push_back(part.size());
  envelope["parts"] = std::move(lengths);
  platform::ByteAnswer answer;
  // One line: the dump escapes line feeds inside texts.
  answer.head = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
  answer.head.push_back('\n');
  for (auto& part : parts) answer.parts.push_back(platform::SharedBytes::of(std::move(part)));
  return answer;
}

ordered_json bytes_as_base64(ordered_json value) {
  if (value.is_binary()) {
    const auto& bytes = value.get_binary();
    return commands::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Each child is moved out, converted and put back, so the containers keep their shape and only
  // binary values change.
  if (value.is_object() || value.is_array())
    for (auto& item : value) item = bytes_as_base64(std::move(item));
  return value;
}

bool holds_bytes(const ordered_json& value) {
  if (value.is_binary()) return true;
  if (value.is_object() || value.is_array())
    for (const auto& item : value)
      if (holds_bytes(item)) return true;
  return false;
}

}  // namespace quillspan::bridge
