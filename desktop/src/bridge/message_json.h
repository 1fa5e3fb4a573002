// Reading the JSON text of the page's bridge messages within a bound on
// their nesting. The JSON library parses and frees without recursion, but
// converting, comparing and writing a value recurse once per level, so text
// nested deeper than the bound is refused before any value is built from it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillspan::bridge {

// The deepest nesting of arrays and objects a message may have, the message
// object itself counting as the first level. The bridge's own calls nest a
// few levels.
inline constexpr int k_max_message_depth = 512;

// True when `text` opens more than `levels` arrays or objects inside one
// another outside its strings. One pass, no recursion; for JSON text the
// answer is exact, and other text is refused by the parser anyway.
bool nests_deeper_than(std::string_view text, int levels);

// A message as the bridge reads it.
struct ReadMessage {
  // The parsed value; a discarded value when `text` is not JSON. For a
  // message nested too deep, only the scalar members (texts, numbers,
  // booleans, null) of its top-level object, enough to check its key and
  // answer its id; a discarded value when it is not an object.
  nlohmann::json value;
  bool too_deep = false;
};

// Reads `text`: the whole value when it nests at most `k_max_message_depth`
// levels, else its top-level scalars.
ReadMessage read_message(std::string_view text);

// "nests deeper than 512 levels": the end of every depth refusal.
std::string too_deep_reason();

}  // namespace quillspan::bridge
