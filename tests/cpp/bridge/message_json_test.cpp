/*
 * Checks the depth scan that guards JSON parsing and the reader built around it. Text within the
 * bound is parsed whole; deeper text yields a too_deep mark and, if its outer object can be read
 * to the end, its top-level scalars.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/message_json.h"

namespace quillspan::bridge {
namespace {

using nlohmann::json;

// Brackets inside strings do not count, escaped quotes do not end a string,
// and the count is of levels open at once, not of brackets in all.
TEST(MessageJson, DepthCountsOnlyOpenContainersOutsideStrings) {
  const std::pair<std::string, int> cases[] = {
      {"1", 0},
      {"[]", 1},
      {"[[],[],{}]", 2},
      {R"({"a":[{"b":[]}]})", 4},
      {R"(["[[[[[", "{{{{"])", 1},
      {R"(["\"[[[", "\\", [["]]]]"]]])", 3},
      {R"(["\\"], [[]])", 2},
  };
  // Two calls pin the exact depth: the text must not exceed depth but must exceed depth - 1. For
  // depth 0 the second call is skipped, as its limit would be -1.
  for (const auto& [text, depth] : cases) {
    EXPECT_FALSE(nests_deeper_than(text, depth)) << text;
    EXPECT_TRUE(depth == 0 || nests_deeper_than(text, depth - 1)) << text;
  }
}

TEST(MessageJson, MessagesAtTheBoundAreReadWholePastItOnlyTheirTopLevelScalars) {
  // The outer object is one level, so levels - 1 arrays give the wanted depth. "after" follows the
  // nest, so the reader must skip it and carry on.
  const auto message = [](std::size_t levels) {
    return R"({"key":"k","id":7,"cmd":"c","ok":true,"none":null,"n":-1.5,"args":)" + std::string(levels - 1, '[') +
           std::string(levels - 1, ']') + R"(,"after":"x"})";
  };
  const ReadMessage at_bound = read_message(message(k_max_message_depth));
  EXPECT_FALSE(at_bound.too_deep);
  EXPECT_EQ(at_bound.value.dump(), json::parse(message(k_max_message_depth)).dump());

  for (const std::size_t levels : {std::size_t(k_max_message_depth) + 1, std::size_t(100000)}) {
    const ReadMessage past = read_message(message(levels));
    EXPECT_TRUE(past.too_deep) << levels;
    EXPECT_EQ(
        past.value,
        json({{"key", "k"}, {"id", 7}, {"cmd", "c"}, {"ok", true}, {"none", nullptr}, {"n", -1.5}, {"after", "x"}}))
        << levels;
    // Checked apart because json compares 7 and 7u as equal, so the comparison above would not
    // notice a changed number type.
    EXPECT_TRUE(past.value["id"].is_number_unsigned());
  }
  // A top-level array, an object whose nested value is not closed, and 600 open braces: too deep,
  // with no scalars to save.
  for (const std::string not_an_object : {std::string(600, '[') + std::string(600, ']'),
                                          R"({"id":1,"x":)" + std::string(600, '[') + "}", std::string(600, '{')}) {
    const ReadMessage read = read_message(not_an_object);
    EXPECT_TRUE(read.too_deep);
    EXPECT_TRUE(read.value.is_discarded()) << not_an_object.substr(0, 20);
  }
  EXPECT_TRUE(read_message("not json").value.is_discarded());
  EXPECT_EQ(too_deep_reason(), "nests deeper than 512 levels");
}

}  // namespace
}  // namespace quillspan::bridge
