/*
 * Checks the framing that lets a command call carry raw bytes: a JSON text plus one body on the
 * way in, one line of JSON followed by the bytes on the way out. In the JSON a small marker object
 * stands where bytes belong, and its index picks an entry of the `parts` length list. The tests
 * take calls through the reader into views of their body, then answers through the writer, and end
 * with the base64 form used where only text can travel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/byte_call.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
using nlohmann::json;
using nlohmann::ordered_json;

// The length comes from the view, so zero bytes survive when the caller builds the view with an
// explicit size.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

json marker(int index) {
  return {{k_bytes_marker, index}};
}

TEST(ByteCall, PartsAreCutFromTheBodyInPlaceAndMarkedAtAnyDepth) {
  const json call = {
      {"key", "k"},
      {"cmd", "sign_pdf"},
      {"args", {{"options", {{"pdf_data", marker(1)}, {"certificate_data", marker(0)}, {"password", "p"}}}}},
      {"parts", {3, 5}}};
  // Lengths 3 and 5 use up these 8 bytes: part 0 starts at offset 0, part 1 at offset 3.
  const auto body = platform::SharedBytes::of(bytes_of("CER%PDF-"));
  const auto read = read_byte_call(call.dump(), body);
  ASSERT_TRUE(read.ok()) << read.error();
  const auto& parts = read.value().parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].view(), "CER");
  EXPECT_EQ(parts[1].view(), "%PDF-");
  EXPECT_EQ(parts[1].data(), body.data() + 3) << "a part is a view of the body, not a copy";
  const json& options = read.value().call["args"]["options"];
  EXPECT_EQ(byte_marker_index(options["pdf_data"]), 1);
  EXPECT_EQ(byte_marker_index(options["certificate_data"]), 0);
  EXPECT_EQ(options["password"], "p");
  // -1 means the value is no marker, which leaves 0 free to name the first part.
  EXPECT_EQ(byte_marker_index(options["password"]), -1);
  EXPECT_FALSE(read.value().call.contains("parts"));

  // One part takes the whole body, an empty one included.
  const json single = {{"cmd", "save_file_dialog"}, {"args", {{"data", marker(0)}}}, {"parts", {0}}};
  // `{}` is a body of no bytes. The length list [0] still yields one part, so marker 0 has
  // something to name.
  const auto empty = read_byte_call(single.dump(), {});
  ASSERT_TRUE(empty.ok()) << empty.error();
  ASSERT_EQ(empty.value().parts.size(), 1u);
  EXPECT_EQ(empty.value().parts[0].size(), 0u);
}

TEST(ByteCall, CallsThatDoNotFitTheirBodyAreRefused) {
  // Each call is read against the same 3-byte body. In the last case the lengths do fit, so the
  // marker itself is what fails: with one part, 0 is the only index.
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "the call is not a JSON object"},
      {R"({"cmd":"x","args":{}})", "the call lists no part lengths"},
      {R"({"cmd":"x","args":{},"parts":[-1]})", "the call lists no part lengths"},
      {R"({"cmd":"x","args":{"data":{"__quillspanBytes":0}},"parts":[2]})",
       "the parts' lengths add up to 2 bytes, the body holds 3"},
      {R"({"cmd":"x","args":{"data":{"__quillspanBytes":1}},"parts":[3]})", "a byte marker names no part"},
  };
  for (const auto& [call, reason] : cases) {
    const auto read = read_byte_call(call, platform::SharedBytes::of(bytes_of("abc")));
    ASSERT_FALSE(read.ok()) << call;
    EXPECT_EQ(read.error(), reason) << call;
  }
  // The first length is the largest 64-bit value. Adding 1 would wrap to 0 and look like an empty
  // body, so no size is reported.
  EXPECT_EQ(announced_body_size(R"({"parts":[18446744073709551615,1]})"), std::nullopt) << "lengths that overflow";
  EXPECT_EQ(announced_body_size(R"({"parts":[4,6]})"), 10u);
}

// The answer's JSON line, then its parts in marker order.
TEST(ByteCall, AnswersCarryTheirBytesAfterOneLineOfJson) {
  ordered_json record;
  record["path"] = "/tmp/a\nb.pdf";
  record["name"] = "a.pdf";
  // The size 11 is spelled out because a plain C string would end at the zero byte: 9 bytes up to
  // the newline, then the zero and `x`.
  record["data"] = ordered_json::binary(bytes_of(std::string_view("%PDF-1.7\n\0x", 11)));
  ordered_json list = ordered_json::array({record, record});
  list[1]["data"] = ordered_json::binary(bytes_of("PNG"));
  const std::string body = write_byte_answer(CommandResult::success(list)).joined();
  // The first newline ends the JSON: the one in `path` is written as an escape, and the one in the
  // bytes comes later.
  const auto line_end = body.find('\n');
  const ordered_json envelope = ordered_json::parse(body.substr(0, line_end));
  EXPECT_EQ(envelope["ok"], true);
  EXPECT_EQ(envelope["parts"], ordered_json::array({11, 3}));
  EXPECT_EQ(envelope["value"][0]["data"], ordered_json({{k_bytes_marker, 0}}));
  EXPECT_EQ(envelope["value"][1]["data"], ordered_json({{k_bytes_marker, 1}}));
  EXPECT_EQ(envelope["value"][0]["path"], "/tmp/a\nb.pdf");
  EXPECT_EQ(body.substr(line_end + 1), std::string("%PDF-1.7\n\0x", 11) + "PNG");

  // The parts are the result's own buffers, moved into the answer.
  ordered_json single;
  single["data"] = ordered_json::binary(bytes_of("%PDF-1.4"));
  // The address is taken before the move, since `single` gives up its buffer there.
  const std::uint8_t* storage = single["data"].get_binary().data();
  const auto moved = write_byte_answer(CommandResult::success(std::move(single)));
  ASSERT_EQ(moved.parts.size(), 1u);
  EXPECT_EQ(moved.parts[0].data(), storage);

  const std::string failure = write_byte_answer(CommandResult::failure("Failed to write file: No space")).joined();
  EXPECT_EQ(failure, "{\"ok\":false,\"value\":\"Failed to write file: No space\",\"parts\":[]}\n");
}

TEST(ByteCall, TheJsonChannelAnswersBytesAsBase64) {
  ordered_json record;
  record["name"] = "a.bin";
  record["data"] = ordered_json::binary(bytes_of("hi!"));
  EXPECT_TRUE(holds_bytes(record));
  const ordered_json text = bytes_as_base64(record);
  EXPECT_FALSE(holds_bytes(text));
  // Three bytes become four base64 characters without padding.
  EXPECT_EQ(text.dump(), R"({"name":"a.bin","data":"aGkh"})");
}

}  // namespace
}  // namespace quillspan::bridge
