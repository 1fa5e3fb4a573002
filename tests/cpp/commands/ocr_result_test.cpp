/*
 * Feeds literal JSON replies to read_ocr_result and checks either the answer that ocr_result_json
 * writes from the parsed value or the error that refuses the reply. A table drives most of this,
 * each row giving a reply with its expected answer or fault, and one loop runs them all. A
 * separate test looks at a parsed text directly, before it is written out again.
 */
#include <gtest/gtest.h>

#include "commands/ocr/ocr_result.h"

namespace quillspan::commands::ocr {
namespace {

// Each reply, and the answer written from it or the start of the reader's
// complaint.
struct ReplyCase {
  // Printed with a failed check, since the loop reports the same source line for every row.
  const char* name;
  std::string reply;
  std::string answer;  // empty when the reply must be refused
  // Rows that are accepted leave this out. A refused row has to fill it in, because an empty start
  // matches every message and would check nothing. Giving only the start lets the "parse error"
  // rows ignore whatever detail follows.
  std::string fault = "";
};

// The accepted rows fix the form of the answer: success, text_blocks, full_text and error, in that
// order, with an absent list, text or error written as [], "" and null. Numbers come out as
// doubles, so a confidence of 1 is written 1.0, and "words" appears only when it has entries. Null
// is accepted for error but refused for text_blocks and full_text. A key may not repeat within one
// object, though two blocks may each have it. Faults give the path to the value with indexes from
// 0, as in `text_blocks[0].bounds[1]` for the second bound.
const ReplyCase k_cases[] = {
    {"full reply, keys in another order, extra keys dropped",
     R"({"full_text":"Hi \"x\"\\y\tz","engine":"v","text_blocks":[{"bounds":[0.1,0.2,0.3,0.4],"extra":1,)"
     R"("confidence":0.5,"text":"Hi \"x\"\\y\tz"}],"success":true})",
     R"({"success":true,"text_blocks":[{"text":"Hi \"x\"\\y\tz","confidence":0.5,"bounds":[0.1,0.2,0.3,0.4]}],)"
     R"("full_text":"Hi \"x\"\\y\tz","error":null})"},
    {"only success: empty list, empty text, null error", R"({"success":true})",
     R"({"success":true,"text_blocks":[],"full_text":"","error":null})"},
    {"service failure with a quoted description", R"({"success":false,"error":"can't read \"a.png\""})",
     R"({"success":false,"text_blocks":[],"full_text":"","error":"can't read \"a.png\""})"},
    {"whole numbers are numbers", R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1,1]}]})",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1.0,"bounds":[0.0,0.0,1.0,1.0]}],"full_text":"",)"
     R"("error":null})"},
    {"null error", R"({"success":true,"error":null})",
     R"({"success":true,"text_blocks":[],"full_text":"","error":null})"},
    {"words of a line pass through, their extra keys dropped",
     R"({"success":true,"text_blocks":[{"text":"a b","confidence":1,"bounds":[0,0,1,1],"words":[)"
     R"({"text":"a","confidence":0.5,"bounds":[0,0,0.4,1],"x":1},{"bounds":[0.6,0,0.4,1],"text":"b","confidence":1}]}]})",
     R"({"success":true,"text_blocks":[{"text":"a b","confidence":1.0,"bounds":[0.0,0.0,1.0,1.0],"words":[)"
     R"({"text":"a","confidence":0.5,"bounds":[0.0,0.0,0.4,1.0]},{"text":"b","confidence":1.0,)"
     R"("bounds":[0.6,0.0,0.4,1.0]}]}],"full_text":"","error":null})"},
    {"an empty list of words writes none",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1,1],"words":[]}]})",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1.0,"bounds":[0.0,0.0,1.0,1.0]}],"full_text":"",)"
     R"("error":null})"},
    {"a word with three bounds",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1,1],)"
     R"("words":[{"text":"a","confidence":1,"bounds":[0,0,1]}]}]})",
     "", "`text_blocks[0].words[0].bounds`: expected 4 numbers, found 3"},
    {"words that are no list",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1,1],"words":{}}]})", "",
     "`text_blocks[0].words`: expected an array, found an object"},
    {"missing success", R"({"text_blocks":[]})", "", "missing field `success`"},
    {"duplicate top-level key", R"({"success":true,"success":false})", "", "duplicate field `success`"},
    {"duplicate key inside a block",
     R"({"success":true,"text_blocks":[{"text":"a","text":"b","confidence":1,"bounds":[0,0,1,1]}]})", "",
     "duplicate field `text`"},
    {"same key in two blocks is fine",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1,1]},)"
     R"({"text":"b","confidence":1,"bounds":[0,0,1,1]}]})",
     R"({"success":true,"text_blocks":[{"text":"a","confidence":1.0,"bounds":[0.0,0.0,1.0,1.0]},)"
     R"({"text":"b","confidence":1.0,"bounds":[0.0,0.0,1.0,1.0]}],"full_text":"","error":null})"},
    {"success as text", R"({"success":"true"})", "", "`success`: expected a boolean, found a string"},
    {"null text_blocks", R"({"success":true,"text_blocks":null})", "", "`text_blocks`: expected an array, found null"},
    {"null full_text", R"({"success":true,"full_text":null})", "", "`full_text`: expected a string, found null"},
    {"error as number", R"({"success":false,"error":3})", "", "`error`: expected a string or null, found the number 3"},
    {"three bounds", R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1]}]})", "",
     "`text_blocks[0].bounds`: expected 4 numbers, found 3"},
    {"five bounds", R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,0,1,1,1]}]})", "",
     "`text_blocks[0].bounds`: expected 4 numbers, found 5"},
    {"text in bounds", R"({"success":true,"text_blocks":[{"text":"a","confidence":1,"bounds":[0,"0",1,1]}]})", "",
     "`text_blocks[0].bounds[1]`: expected a number, found a string"},
    {"confidence as text", R"({"success":true,"text_blocks":[{"text":"a","confidence":"1","bounds":[0,0,1,1]}]})", "",
     "`text_blocks[0].confidence`: expected a number"},
    {"block without text", R"({"success":true,"text_blocks":[{"confidence":1,"bounds":[0,0,1,1]}]})", "",
     "missing field `text_blocks[0].text`"},
    {"block that is not an object", R"({"success":true,"text_blocks":[[]]})", "",
     "`text_blocks[0]`: expected an object, found an array"},
    {"trailing characters", R"({"success":true} x)", "", "parse error"},
    {"two values", R"({"success":true}{"success":true})", "", "parse error"},
    {"not an object", R"([true])", "", "the reply: expected an object, found an array"},
    {"empty", "", "", "parse error"},
};

TEST(OcrReply, ReaderAcceptsWhatTheRulesAllowAndWritesTheAnswerAnew) {
  // The rows are independent, as the reader gets nothing but the reply text. A failed ASSERT still
  // ends the whole loop, so later rows go unchecked until that one passes.
  for (const auto& c : k_cases) {
    const auto result = read_ocr_result(c.reply);
    // An accepted reply never has an empty answer, since even {"success":true} yields all four
    // keys. The empty string can therefore mark the rows to be refused.
    if (c.answer.empty()) {
      ASSERT_FALSE(result.ok()) << c.name;
      // rfind with position 0 can match only at the very start, so a result of 0 means the error
      // begins with the fault, and the same words further on do not count.
      EXPECT_EQ(result.error().rfind(c.fault, 0), 0u) << c.name << ": " << result.error();
    } else {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
      // Comparing the dumped text rather than parsed values also pins the key order, the number
      // format and the escaping.
      EXPECT_EQ(ocr_result_json(result.value()).dump(), c.answer) << c.name;
    }
  }
}

TEST(OcrReply, TextsReachTheAnswerUnchanged) {
  const auto result = read_ocr_result(R"({"success":true,"full_text":"a\nb\"c\\d\te\u00e9"})");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().full_text, "a\nb\"c\\d\te\xC3\xA9");
}

}  // namespace
}  // namespace quillspan::commands::ocr
