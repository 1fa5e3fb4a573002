/*
 * Parses a message's JSON text after measuring its nesting on the raw text. Text within the limit
 * becomes a full JSON tree; deeper text is walked event by event and only the scalar members of
 * its outermost object are kept, so the caller can still read those. `too_deep_reason` supplies
 * the wording for the refusal.
 */
#include "message_json.h"

#include <utility>

namespace quillspan::bridge {
namespace {

using nlohmann::json;

// Keeps the scalar members of the top-level object and skips everything
// nested below it; the parser's own walk is iterative, so any depth is read
// in constant stack. Refuses (stops) when the text is not an object.
class TopLevelScalars final : public json::json_sax_t {
 public:
  json fields = json::object();

  bool null() override { return keep(nullptr); }
  bool boolean(bool value) override { return keep(value); }
  bool number_integer(number_integer_t value) override { return keep(value); }
  bool number_unsigned(number_unsigned_t value) override { return keep(value); }
  bool number_float(number_float_t value, const string_t&) override { return keep(value); }
  bool string(string_t& value) override { return keep(std::move(value)); }
  bool binary(binary_t&) override { return m_depth > 0; }
  bool start_object(std::size_t) override {
    ++m_depth;
    return true;
  }
  bool key(string_t& name) override {
    if (m_depth == 1) m_key = std::move(name);
    return true;
  }
  bool end_object() override {
    --m_depth;
    return true;
  }
  // The test uses the depth before it is raised: an array at the top gives false and stops the
  // parse, a nested one lets it go on.
  bool start_array(std::size_t) override { return m_depth++ > 0; }
  bool end_array() override {
    --m_depth;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  template <typename Value>
  bool keep(Value&& value) {
    if (m_depth == 0) return false;
    // Values at depth 2 or more are passed over without stopping the walk. A repeated scalar
    // member overwrites the earlier one.
    if (m_depth == 1) fields[m_key] = std::forward<Value>(value);
    return true;
  }

  int m_depth = 0;
  std::string m_key;
};

json top_level_scalars(std::string_view text) {
  TopLevelScalars scalars;
  if (!json::sax_parse(text.begin(), text.end(), &scalars)) return json(json::value_t::discarded);
  return std::move(scalars.fields);
}

}  // namespace

bool nests_deeper_than(std::string_view text, int levels) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets inside strings do not count: {"a":"[["} has depth 1.
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With `levels` at 512, the 513th bracket open at the same time ends the scan.
      if (++depth > levels) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

ReadMessage read_message(std::string_view text) {
  if (nests_deeper_than(text, k_max_message_depth)) return {top_level_scalars(text), true};
  // With exceptions turned off, malformed text gives a discarded value, which the caller has to
  // test for.
  return {json::parse(text.begin(), text.end(), nullptr, false), false};
}

std::string too_deep_reason() {
  return "nests deeper than " + std::to_string(k_max_message_depth) + " levels";
}

}  // namespace quillspan::bridge
