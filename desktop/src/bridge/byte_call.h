// Command calls that carry file bytes as bytes. The page sends such a call
// through the host's byte channel (host/gtk/byte_channel.h): the call itself,
// {"key", "cmd", "args", "parts"}, as JSON text, and the byte parts one after
// another as its body. In "args" each part stands as {"__quillspanBytes":
// index} and "parts" lists the parts' lengths. The answer goes back as one
// body too: the JSON text {"ok", "value", "parts"}, a line feed, then the
// answer's own byte parts, marked the same way in "value".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"
#include "platform/script_host.h"
#include "platform/shared_bytes.h"

namespace quillspan::bridge {

// The marker key of a byte part inside a call's or an answer's JSON.
inline constexpr const char* k_bytes_marker = "__quillspanBytes";

// The sum of the part lengths that `call_text` announces, or nothing when it
// is not a call object with a list of lengths or nests deeper than
// `k_max_message_depth` levels (message_json.h).
std::optional<std::uint64_t> announced_body_size(const std::string& call_text);

// A call read from the byte channel: its JSON object without "parts", and
// its byte parts, which the markers in "args" name by index.
struct ByteCallMessage {
  nlohmann::json call;
  std::vector<platform::SharedBytes> parts;
};

// The call of `call_text` and its parts, cut from `body` without a copy.
// Fails with a reason when the text nests deeper than `k_max_message_depth`
// levels ("the call nests deeper than 512 levels"), is not a JSON object, the
// lengths do not add up to the body, a marker names no part, or "args" nests
// too deep.
commands::Outcome<ByteCallMessage> read_byte_call(const std::string& call_text, platform::SharedBytes body);

// The index of the part that `value` marks, or -1 when it is no marker.
long byte_marker_index(const nlohmann::json& value);

// The answer for `result`: its binary values become parts, moved, not copied.
platform::ByteAnswer write_byte_answer(commands::CommandResult result);

// `value` with every binary value replaced by its standard base64 text: the
// form in which the JSON channel answers bytes.
nlohmann::ordered_json bytes_as_base64(nlohmann::ordered_json value);

// True when `value` holds a binary value anywhere.
bool holds_bytes(const nlohmann::ordered_json& value);

}  // namespace quillspan::bridge
