/*
 * Drives the command bridge from page message to answer with both ends faked. A message enters on
 * the script channel or the byte channel, is checked for its key, sender and access, and goes on
 * to a registered host command or to the application dispatcher. Its answer then waits in a queue
 * that stands for the main thread. The harness records what ran and what was answered, so the
 * usual order in a test is send, drain, compare. Later tests cover nesting depth, missing command
 * names and the making of keys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bridge/argument_reader.h"
#include "bridge/command_bridge.h"
#include "bridge/event_commands.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
using nlohmann::json;

// Has the shape that `generate_invoke_key` is held to below: 32 lowercase hex characters.
constexpr const char* k_key = "0123456789abcdef0123456789abcdef";
constexpr const char* k_origin = "quillspan://localhost";
// The flag says whether the message came from the main frame; the child-frame cases below pass
// false with the same address.
const platform::MessageSource k_editor{true, "quillspan://localhost/index.html"};

// A bridge whose main thread is a queue the test drains, with one host
// command and an application dispatcher that records what reached it.
struct Harness {
  // The bridge gets pointers to `access` and `registry`, and the lambdas capture `this`. `bridge`
  // is declared last so that it is destroyed first, while everything it points to still exists.
  // For the same reason a harness must stay where it was built.
  AccessTable access = AccessTable::application_default();
  HostCommandRegistry registry;
  std::vector<std::function<void()>> main_queue;
  std::vector<std::string> scripts;
  std::vector<std::string> host_runs;
  std::vector<std::string> app_runs;
  std::vector<json> app_args;
  std::vector<std::string> app_file_data;  // each call's "data" as a command reads it
  std::vector<std::string> byte_answers;
  std::unique_ptr<CommandBridge> bridge;

  explicit Harness(std::string label = "main") {
    registry.add("plugin:app|version", [this](HostCall call) {
      host_runs.push_back(call.name + " from " + call.window);
      call.reply(CommandResult::success("1.0.19"));
    });
    BridgeWiring wiring;
    wiring.invoke_key = k_key;
    wiring.window_label = std::move(label);
    wiring.app_origin = k_origin;
    wiring.access = &access;
    wiring.host_commands = &registry;
    // The return value says whether the dispatcher took the call. On false the bridge itself
    // answers "Command ... not found", so a call that is not taken must not be replied to here.
    wiring.application_commands = [this](CommandCall call) {
      // Recorded before the name is looked at, so `app_runs` also lists calls that are then
      // declined, such as `save_file_dialog`.
      app_runs.push_back(call.name);
      app_args.push_back(call.args);
      if (call.args.contains("data")) {
        // Reading goes through `ArgumentReader` with the call's parts, the way a marker turns into
        // bytes: marker 0 with the body `%PDF` comes out as those four characters.
        const auto data = ArgumentReader(call.name, call.args, call.parts).required_file_data("data");
        app_file_data.emplace_back(data.bytes().value());
      }
      // The one command that answers with bytes. The same four bytes leave as a part on the byte
      // channel and as base64 on the script channel, which lets both forms be compared.
      if (call.name == "open_pdf_dialog") {
        nlohmann::ordered_json file;
        file["name"] = "a.pdf";
        file["data"] = nlohmann::ordered_json::binary({'%', 'P', 'D', 'F'});
        call.reply(CommandResult::success(file));
        return true;
      }
      if (call.name != "is_ocr_available") return false;
      call.reply(CommandResult::success(json{{"available", false}}));
      return true;
    };
    wiring.post_to_main = [this](std::function<void()> task) { main_queue.push_back(std::move(task)); };
    wiring.evaluate_script = [this](const std::string& script) { scripts.push_back(script); };
    bridge = std::make_unique<CommandBridge>(std::move(wiring));
  }

  void send(json message, const platform::MessageSource& source = k_editor) {
    bridge->on_message(message.dump(), source);
  }

  // Posts a call that carries bytes; its answer body is kept in byte_answers.
  void post(json message, std::string body, const platform::MessageSource& source = k_editor) {
    // The call text and the body travel separately here. The answer comes back through the
    // callback, not through `scripts`, and is joined into one string so that a test can compare
    // its whole text.
    bridge->on_byte_call(message.dump(), platform::SharedBytes::of(std::vector<std::uint8_t>(body.begin(), body.end())),
                         source, [this](platform::ByteAnswer answer) { byte_answers.push_back(answer.joined()); });
  }

  // Runs the queued main-thread work; answers reach the page only then.
  void drain() {
    // The queue is moved out before it runs, because a task may post another one, and growing the
    // vector during the loop would invalidate the iteration. Tasks posted meanwhile wait for the
    // next drain.
    auto queue = std::move(main_queue);
    main_queue.clear();
    for (auto& task : queue) task();
  }
};

// Builds a script-channel message. `id` is what the answer script repeats, so the page can match
// an answer to its call.
json call(std::uint64_t id, const std::string& name, json args = json::object()) {
  return {{"key", k_key}, {"id", id}, {"cmd", name}, {"args", std::move(args)}};
}

TEST(CommandBridge, MessagesWithoutThisRunsKeyRunNothing) {
  Harness h;
  for (json message : {call(1, "plugin:app|version"), call(2, "is_ocr_available")}) {
    json keyless = message;
    keyless.erase("key");
    json wrong = message;
    // Only the first character changes, from 0 to f. The length stays right, so a check of length
    // or presence alone would let this key through.
    wrong["key"] = std::string(k_key).replace(0, 1, "f");
    json numeric = message;
    // A key of another JSON type has to count as wrong, without an exception from reading it as
    // text.
    numeric["key"] = 12345;
    for (const json& bad : {keyless, wrong, numeric}) h.send(bad);
  }
  // Valid JSON is not enough either: `[1,2]` parses but is no object, so there is no key to
  // compare and no id to answer.
  h.bridge->on_message("not json", k_editor);
  h.bridge->on_message("[1,2]", k_editor);
  h.drain();
  EXPECT_TRUE(h.host_runs.empty());
  EXPECT_TRUE(h.app_runs.empty());
  EXPECT_TRUE(h.scripts.empty()) << "nothing is answered either";
}

TEST(CommandBridge, RoutesAndAnswersOnlyThroughTheMainThread) {
  Harness h;
  h.send(call(7, "plugin:app|version"));
  // The arguments are an array here, and the command still runs. The harness's `contains("data")`
  // is simply false for anything but an object.
  h.send(call(8, "is_ocr_available", json::array()));
  EXPECT_TRUE(h.scripts.empty()) << "answers wait for the main thread";
  h.drain();
  EXPECT_EQ(h.host_runs, std::vector<std::string>{"plugin:app|version from main"});
  EXPECT_EQ(h.app_runs, std::vector<std::string>{"is_ocr_available"});
  EXPECT_EQ(h.scripts, (std::vector<std::string>{R"(window.__quillspanBridgeAnswer(7,true,"1.0.19");)",
                                                 R"(window.__quillspanBridgeAnswer(8,true,{"available":false});)"}));
}

TEST(CommandBridge, RefusalsAndUnknownNamesReject) {
  Harness h;
  // Two different refusals appear below. The `plugin:` names are stopped by the access table,
  // whether or not a command is registered under them. The third name differs from a real
  // application command only in its capital letter and is reported as not found, since names match
  // exactly.
  h.send(call(1, "plugin:fs|read_file", {{"path", "/etc/hostname"}}));
  h.send(call(2, "plugin:dialog|open"));
  h.send(call(3, "Is_ocr_available"));
  h.send(call(4, "plugin:shell|open", {{"path", "file:///etc/passwd"}}));
  h.send(call(5, "plugin:image|from_path", {{"path", "/etc/hostname"}}));
  h.drain();
  EXPECT_TRUE(h.host_runs.empty());
  EXPECT_EQ(h.scripts,
            (std::vector<std::string>{
                R"(window.__quillspanBridgeAnswer(1,false,"Command plugin:fs|read_file not allowed by ACL");)",
                R"(window.__quillspanBridgeAnswer(2,false,"Command plugin:dialog|open not allowed by ACL");)",
                R"(window.__quillspanBridgeAnswer(3,false,"Command Is_ocr_available not found");)",
                R"(window.__quillspanBridgeAnswer(4,false,"Command plugin:shell|open not allowed by ACL");)",
                R"(window.__quillspanBridgeAnswer(5,false,"Command plugin:image|from_path not allowed by ACL");)"}));
}

TEST(CommandBridge, OtherWindowsAreRefusedGrantedCommands) {
  // `plugin:app|version` is registered in this harness as well, and the main window may call it,
  // so the window label alone decides the refusal.
  Harness h("document");
  h.send(call(1, "plugin:app|version"));
  h.drain();
  EXPECT_TRUE(h.host_runs.empty());
  EXPECT_EQ(h.scripts.at(0),
            R"(window.__quillspanBridgeAnswer(1,false,"Command plugin:app|version not allowed by ACL");)");
}

// Host and application commands alike answer only the editor page in the
// main window's main frame; every other sender gets the access refusal and
// nothing runs, granted command or not.
TEST(CommandBridge, OnlyTheEditorPageInTheMainFrameIsServed) {
  struct Case {
    const char* why;
    const char* window;
    platform::MessageSource source;
  };
  // Each row departs from the served combination of main window, main frame and editor page. The
  // look-alike host begins with the full text of the real origin, so comparing by prefix would
  // accept it. The blob address contains the origin too, but not as its own.
  const Case refused[] = {
      {"a child frame", "main", {false, "quillspan://localhost/index.html"}},
      {"an object URL shown in the window", "main", {true, "blob:quillspan://localhost/5f0c"}},
      {"another site", "main", {true, "https://example.com/"}},
      {"a look-alike host", "main", {true, "quillspan://localhost.evil/index.html"}},
      {"a blank page", "main", {true, "about:blank"}},
      {"no address", "main", {true, ""}},
      {"a document window on the editor page", "document", {true, "quillspan://localhost/index.html"}},
  };
  for (const Case& c : refused) {
    // A new harness for each row keeps the records of one case out of the next.
    Harness h(c.window);
    h.send(call(1, "plugin:app|version"), c.source);
    h.send(call(2, "is_ocr_available"), c.source);
    // The harness would read `data` if this call got through, so the refusal has to come before
    // any argument is used.
    h.send(call(3, "save_pdf_dialog", {{"data", ""}, {"suggestedName", "a.pdf"}}), c.source);
    h.drain();
    EXPECT_TRUE(h.host_runs.empty()) << c.why;
    EXPECT_TRUE(h.app_runs.empty()) << c.why;
    EXPECT_EQ(h.scripts,
              (std::vector<std::string>{
                  R"(window.__quillspanBridgeAnswer(1,false,"Command plugin:app|version not allowed by ACL");)",
                  R"(window.__quillspanBridgeAnswer(2,false,"Command is_ocr_available not allowed by ACL");)",
                  R"(window.__quillspanBridgeAnswer(3,false,"Command save_pdf_dialog not allowed by ACL");)"}))
        << c.why;
  }
  // The origin without a path, and the page with a query and a fragment, both still count as the
  // editor page.
  for (const char* page : {"quillspan://localhost", "quillspan://localhost/index.html?x=1#top"}) {
    Harness h;
    h.send(call(1, "is_ocr_available"), {true, page});
    h.drain();
    EXPECT_EQ(h.app_runs, std::vector<std::string>{"is_ocr_available"}) << page;
  }
}

// The page's word to the host itself (an emit that the host observes, as
// the unsaved-changes state travels) passes the same checks as any
// command: only the editor page of the main window, with this run's key,
// is heard.
TEST(CommandBridge, HostObserversHearOnlyTheEditorPage) {
  const json emit =
      call(1, "plugin:event|emit", {{"event", "quillspan://unsaved-changes"}, {"payload", {{"unsaved", true}}}});
  json keyless = emit;
  keyless.erase("key");
  struct Case {
    const char* why;
    const char* window;
    platform::MessageSource source;
    json message;
  };
  // The first row changes only the key; the others keep the valid message and change the sender or
  // the window.
  const Case refused[] = {
      {"no key", "main", k_editor, keyless},
      {"a child frame", "main", {false, "quillspan://localhost/index.html"}, emit},
      {"another site", "main", {true, "https://example.com/"}, emit},
      {"an object URL shown in the window", "main", {true, "blob:quillspan://localhost/5f0c"}, emit},
      {"a document window", "document", {true, "quillspan://localhost/index.html"}, emit},
  };
  for (const Case& c : refused) {
    Harness h(c.window);
    EventHub hub;
    // The commands are added after the bridge was built. That works because the bridge holds a
    // pointer to the registry and not a copy of it.
    register_event_commands(h.registry, hub);
    std::vector<std::string> heard;
    hub.observe("quillspan://unsaved-changes", [&](const std::string& window, const json& payload) {
      heard.push_back(window + " " + payload.dump());
    });
    h.send(c.message, c.source);
    h.drain();
    EXPECT_TRUE(heard.empty()) << c.why;
  }
  Harness h;
  EventHub hub;
  register_event_commands(h.registry, hub);
  std::vector<std::string> heard;
  hub.observe("quillspan://unsaved-changes",
              [&](const std::string& window, const json& payload) { heard.push_back(window + " " + payload.dump()); });
  h.send(emit);
  // Neither of the next two calls may reach the observer: one emits another event, the other uses
  // the right event name but is addressed to a window. Their payload says false, so a stray
  // delivery would stand out from the expected true.
  h.send(call(2, "plugin:event|emit", {{"event", "other"}, {"payload", {{"unsaved", false}}}}));
  h.send(call(3, "plugin:event|emit_to",
              {{"target", "main"}, {"event", "quillspan://unsaved-changes"}, {"payload", {{"unsaved", false}}}}));
  h.drain();
  EXPECT_EQ(heard, std::vector<std::string>{R"(main {"unsaved":true})"});
}

TEST(CommandBridge, AnswerScriptsKeepFieldOrderAndSurviveBadText) {
  // The ordered type matters: the plain `json` type sorts its keys and would write `path` before
  // `success`.
  nlohmann::ordered_json value;
  value["success"] = true;
  // The byte 0xff is never valid UTF-8, and the JSON library throws on it by default. The expected
  // text has the replacement character, bytes EF BF BD, in its place, so a badly encoded file name
  // still gets an answer.
  value["path"] = "/tmp/a\xff.pdf";
  EXPECT_EQ(CommandBridge::answer_script(3, CommandResult::success(value)),
            "window.__quillspanBridgeAnswer(3,true,{\"success\":true,\"path\":\"/tmp/a\xef\xbf\xbd.pdf\"});");
  // Only the quote needs an escape inside the string literal; `</script>` stays as it is, because
  // the script is evaluated and not embedded in a page.
  EXPECT_EQ(CommandBridge::answer_script(4, CommandResult::failure("quote \" and </script>")),
            R"(window.__quillspanBridgeAnswer(4,false,"quote \" and </script>");)");
  EXPECT_EQ(CommandBridge::channel_script(2, {{"event", "Finished"}}),
            R"(window.__quillspanBridgeChannel(2,{"event":"Finished"});)");
}

// There is no `id`, since the answer goes to the callback given with the call. Lists are passed as
// `{4}`, which makes the array [4]; an empty list has to be written `json::array()`, because `{}`
// would make null.
json byte_call(const std::string& name, json args, json parts) {
  return {{"key", k_key}, {"cmd", name}, {"args", std::move(args)}, {"parts", std::move(parts)}};
}

// Calls that carry bytes pass the same checks as every other call: this
// run's key, the editor page of the main window, the access table; their
// bytes reach the command as bytes and answers carry bytes back as bytes.
TEST(CommandBridge, ByteCallsAreCheckedAndRoutedLikeEveryCall) {
  const json data = {{"data", {{"__quillspanBytes", 0}}}, {"suggestedName", "a.pdf"}};
  {
    Harness h;
    h.post(byte_call("save_file_dialog", data, {4}), "%PDF");
    // A call without bytes can use this channel too: no lengths and an empty body add up.
    h.post(byte_call("open_pdf_dialog", json::object(), json::array()), "");
    EXPECT_TRUE(h.byte_answers.empty()) << "answers wait for the main thread";
    h.drain();
    // Both calls reached the dispatcher, though the first was declined. Stopping here on a
    // mismatch keeps `app_args[0]` below from reading an empty vector.
    ASSERT_EQ(h.app_runs, (std::vector<std::string>{"save_file_dialog", "open_pdf_dialog"}));
    EXPECT_EQ(h.app_file_data, std::vector<std::string>{"%PDF"});
    EXPECT_EQ(h.app_args[0]["suggestedName"], "a.pdf");
    ASSERT_EQ(h.byte_answers.size(), 2u);
    // The bytes had been read by then, yet the answer is the ordinary "not found" with no parts.
    EXPECT_EQ(h.byte_answers[0], "{\"ok\":false,\"value\":\"Command save_file_dialog not found\",\"parts\":[]}\n");
    EXPECT_EQ(h.byte_answers[1],
              "{\"ok\":true,\"value\":{\"name\":\"a.pdf\",\"data\":{\"__quillspanBytes\":0}},\"parts\":[4]}\n%PDF");
    EXPECT_TRUE(h.scripts.empty()) << "nothing goes through the script channel";
  }
  struct Refused {
    const char* why;
    const char* window;
    json call;
    platform::MessageSource source;
    std::string answer;
  };
  // On this channel a wrong key gets an answer, while the script channel stays silent.
  json wrong_key = byte_call("save_file_dialog", data, {4});
  wrong_key["key"] = std::string(k_key).replace(0, 1, "f");
  // Rows vary the key, the sender, the window, the command name or the lengths. In the last one a
  // single part of 5 bytes is announced for the 4-byte body, which is refused before the command
  // could see it.
  const Refused refused[] = {
      {"a wrong key", "main", wrong_key, k_editor, "The host refused the call: missing or wrong invoke key"},
      {"another origin",
       "main",
       byte_call("save_file_dialog", data, {4}),
       {false, "quillspan://localhost/index.html"},
       "Command save_file_dialog not allowed by ACL"},
      {"an object URL",
       "main",
       byte_call("save_file_dialog", data, {4}),
       {true, "blob:quillspan://localhost/5f0c"},
       "Command save_file_dialog not allowed by ACL"},
      {"a document window", "document", byte_call("save_file_dialog", data, {4}), k_editor,
       "Command save_file_dialog not allowed by ACL"},
      {"a host command outside the table", "main", byte_call("plugin:fs|write_file", data, {4}), k_editor,
       "Command plugin:fs|write_file not allowed by ACL"},
      {"lengths that do not add up", "main", byte_call("save_file_dialog", data, {5}), k_editor,
       "The host could not read the call: the parts' lengths add up to 5 bytes, the body holds 4"},
  };
  for (const Refused& c : refused) {
    Harness h(c.window);
    h.post(c.call, "%PDF", c.source);
    h.drain();
    EXPECT_TRUE(h.app_runs.empty()) << c.why;
    EXPECT_TRUE(h.host_runs.empty()) << c.why;
    ASSERT_EQ(h.byte_answers.size(), 1u) << c.why;
    // The closing newline is cut off and the rest parsed, so the comparison does not depend on key
    // order or escaping.
    EXPECT_EQ(json::parse(h.byte_answers[0].substr(0, h.byte_answers[0].size() - 1)),
              json({{"ok", false}, {"value", c.answer}, {"parts", json::array()}}))
        << c.why;
  }
}

TEST(CommandBridge, TheScriptChannelAnswersBytesAsBase64) {
  Harness h;
  h.send(call(5, "open_pdf_dialog"));
  h.drain();
  // Four bytes make eight base64 characters, the last two of them padding.
  EXPECT_EQ(h.scripts,
            std::vector<std::string>{R"(window.__quillspanBridgeAnswer(5,true,{"name":"a.pdf","data":"JVBERg=="});)"});
}

// `levels` arrays inside each other, as text.
std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// `levels` objects inside each other, {"a":{"a":...{}}}, as text.
std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += R"({"a":)";
  return text + "{}" + std::string(levels - 1, '}');
}

// An emit whose payload is `payload_text`, as the page's message text: the
// message and its arguments add two levels to the payload's.
std::string emit_text(std::uint64_t id, const std::string& payload_text) {
  return R"({"key":")" + std::string(k_key) + R"(","id":)" + std::to_string(id) +
         R"(,"cmd":"plugin:event|emit","args":{"event":"probe","payload":)" + payload_text + "}}";
}

// The scripts that begin with `prefix`.
std::vector<std::string> scripts_of(const Harness& h, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& script : h.scripts)
    if (script.starts_with(prefix)) found.push_back(script);
  return found;
}

// A page script that knows the run's key must not bring the host down with
// a deep message (the emit reaches a listener, whose message is converted
// and written): past 512 levels the call is refused with an answer, before
// anything converts or writes the value, on both channels; 512 still runs.
TEST(CommandBridge, MessagesNestedPastTheBoundAreRefusedWithAnAnswer) {
  Harness h;
  EventHub hub;
  register_event_commands(h.registry, hub);
  // Subscribes channel 4 to `probe`, so that an accepted emit has to be converted and written out,
  // not just acknowledged.
  h.send(call(1, "plugin:event|listen", {{"event", "probe"}, {"handler", {{"__quillspanChannel", 4}}}}));
  h.bridge->on_message(emit_text(2, nested_arrays(100000)), k_editor);
  h.bridge->on_message(emit_text(3, nested_objects(100000)), k_editor);
  // With the two outer levels, 511 makes 513 and is refused, while 510 below makes exactly 512 and
  // runs. Arrays and objects are both tried, since each nests in its own way.
  h.bridge->on_message(emit_text(4, nested_arrays(511)), k_editor);
  h.bridge->on_message(emit_text(5, nested_arrays(510)), k_editor);
  h.bridge->on_message(emit_text(6, nested_objects(510)), k_editor);
  h.drain();
  const std::string refused = R"(,false,"The host refused the call: the message nests deeper than 512 levels");)";
  EXPECT_EQ(scripts_of(h, "window.__quillspanBridgeAnswer("),
            (std::vector<std::string>{
                "window.__quillspanBridgeAnswer(1,true,1);", "window.__quillspanBridgeAnswer(2" + refused,
                "window.__quillspanBridgeAnswer(3" + refused, "window.__quillspanBridgeAnswer(4" + refused,
                "window.__quillspanBridgeAnswer(5,true,null);", "window.__quillspanBridgeAnswer(6,true,null);"}));
  const auto heard = scripts_of(h, "window.__quillspanBridgeChannel(4,");
  ASSERT_EQ(heard.size(), 2u) << "only the messages within the bound reach the listener";
  // The payload is wrapped in an event message, so the test searches for it instead of comparing
  // the whole script. Finding it complete shows that nothing was cut at the bound.
  EXPECT_NE(heard[0].find(nested_arrays(510)), std::string::npos);
  EXPECT_NE(heard[1].find(nested_objects(510)), std::string::npos);

  // Without this run's key a deep message is dropped like any other.
  std::string keyless = emit_text(7, nested_arrays(100000));
  // Changes one character of the key inside the text and leaves the depth as it was.
  keyless.replace(keyless.find(k_key), 1, "f");
  // Clears the earlier answers, so that an empty list afterwards speaks for this message alone.
  h.scripts.clear();
  h.bridge->on_message(keyless, k_editor);
  h.drain();
  EXPECT_TRUE(h.scripts.empty());

  const std::string deep_call = R"({"key":")" + std::string(k_key) +
                                R"(","cmd":"plugin:event|emit","args":{"event":"probe","payload":)" +
                                nested_arrays(100000) + R"(},"parts":[]})";
  std::vector<std::string> answers;
  const auto keep = [&](platform::ByteAnswer answer) { answers.push_back(answer.joined()); };
  h.bridge->on_byte_call(deep_call, {}, k_editor, keep);
  // At the bound, outside the arguments (which may nest only a few levels).
  const std::string bound_call = R"({"key":")" + std::string(k_key) +
                                 R"(","cmd":"plugin:event|emit","args":{"event":"probe"},"parts":[],"x":)" +
                                 nested_objects(511) + "}";
  // Both answers land in the same list, in the order of the calls, so the refusal is compared
  // before the success.
  h.bridge->on_byte_call(bound_call, {}, k_editor, keep);
  h.drain();
  EXPECT_EQ(answers,
            (std::vector<std::string>{
                "{\"ok\":false,\"value\":\"The host could not read the call: the call nests deeper than 512 levels\","
                "\"parts\":[]}\n",
                "{\"ok\":true,\"value\":null,\"parts\":[]}\n"}));
}

// A message with this run's key and a call id is always answered, so the
// page's promise settles: one without a command name is refused.
TEST(CommandBridge, MessagesWithAnIdButNoCommandNameAreAnswered) {
  Harness h;
  json nameless = call(6, "x");
  nameless.erase("cmd");
  json numeric = call(7, "x");
  // A `cmd` of the wrong type is treated like a missing one; the number is not turned into a name.
  numeric["cmd"] = 42;
  h.send(nameless);
  h.send(numeric);
  h.drain();
  EXPECT_TRUE(h.host_runs.empty());
  EXPECT_TRUE(h.app_runs.empty());
  EXPECT_EQ(h.scripts,
            (std::vector<std::string>{
                R"(window.__quillspanBridgeAnswer(6,false,"The host could not read the call: no command name");)",
                R"(window.__quillspanBridgeAnswer(7,false,"The host could not read the call: no command name");)"}));
}

TEST(CommandBridge, InvokeKeysAreFreshHexText) {
  // Two calls must differ, as a key that stayed the same would let messages from an earlier run
  // pass.
  const std::string a = generate_invoke_key();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, generate_invoke_key());
}

}  // namespace
}  // namespace quillspan::bridge
