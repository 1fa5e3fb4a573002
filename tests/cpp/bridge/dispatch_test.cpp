/*
 * Checks how a named call with JSON arguments becomes a command that runs and replies. The first
 * tests use a fixture that turns the reply into a blocking result and cover argument errors, exact
 * names, optional keys and byte markers. The later ones call `dispatch_command` directly to see
 * where work runs: at once on the calling thread, on the shared worker pool, or in a separate
 * queue for recognitions. Fake dialogs supply the chosen paths, so no panel opens. Replies may
 * arrive on another thread, hence the promises, latches and locks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>

#include <unistd.h>

#include "bridge/dispatch.h"
#include "commands/helper_programs.h"
#include "fake_file_dialogs.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
using commands::testing::FakeFileDialogs;
using nlohmann::json;
using namespace std::chrono_literals;

// Dispatches one call and waits for its answer.
struct Dispatcher {
  // `context` is built from `pool` and `dialogs`, so it has to stay below them.
  FakeFileDialogs dialogs;
  WorkerPool pool{2};
  DispatchContext context{pool, dialogs};

  // Answers nothing when the dispatcher did not take the call.
  std::optional<CommandResult> call(const std::string& name, const json& args) {
    // The reply may run on a worker thread. Sharing the promise keeps it alive for as long as the
    // reply exists, whichever side finishes first. A promise takes one value, so a second reply
    // would throw.
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    if (!dispatch_command({name, args, [answer](CommandResult r) { answer->set_value(std::move(r)); }}, context))
      return std::nullopt;
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready) << name;
    return future.get();
  }

  // When the call succeeds or is not taken, this records a failure and returns empty text, so the
  // caller's comparison can go on without touching a missing error.
  std::string error_of(const std::string& name, const json& args) {
    auto result = call(name, args);
    EXPECT_TRUE(result && !result->ok()) << name << " " << args.dump();
    return result && !result->ok() ? result->error() : "";
  }
};

TEST(Dispatch, ArgumentErrorsNameTheKeyAndTheCommand) {
  // Pairs of expected text and arguments. Items are counted from 0, so `item 1` is the second
  // extension. Arguments that are null or an array read as an object without keys and give the
  // missing-key message, not a type error.
  const std::pair<std::string, json> missing_then_mismatch[] = {
      {"invalid args `suggestedName` for command `save_file_dialog`: command save_file_dialog missing required key "
       "suggestedName",
       {{"data", ""}}},
      {"invalid args `data` for command `save_file_dialog`: command save_file_dialog missing required key data",
       {{"suggestedName", "a.pdf"}}},
      {"invalid args `data` for command `save_pdf_dialog`: expected a string, found null",
       {{"data", nullptr}, {"suggestedName", "a.pdf"}}},
      {"invalid args `suggestedName` for command `save_pdf_dialog`: expected a string, found the number 5",
       {{"data", ""}, {"suggestedName", 5}}},
      {"invalid args `filterName` for command `save_file_dialog`: expected a string, found the boolean true",
       {{"data", ""}, {"suggestedName", "a"}, {"filterName", true}}},
      {"invalid args `extensions` for command `save_file_dialog`: item 1: expected a string, found an array",
       {{"data", ""}, {"suggestedName", "a"}, {"extensions", json::array({"csv", json::array()})}}},
      {"invalid args `extensions` for command `save_file_dialog`: expected an array of strings, found a string",
       {{"data", ""}, {"suggestedName", "a"}, {"extensions", "csv"}}},
      {"invalid args `imageData` for command `perform_ocr`: command perform_ocr missing required key imageData", {}},
      {"invalid args `language` for command `perform_ocr`: expected a string, found an object",
       {{"imageData", ""}, {"language", json::object()}}},
      {"invalid args `pdfData` for command `verify_signature`: command verify_signature missing required key pdfData",
       json::array()},
      {"invalid args `options` for command `sign_pdf`: expected an object, found a string", {{"options", "x"}}},
      {"invalid args `options` for command `sign_pdf`: missing key `certificate_data`",
       {{"options", {{"pdf_data", "AA=="}, {"password", "p"}}}}},
      {"invalid args `options` for command `sign_pdf`: key `reason`: expected a string, found the number 1",
       {{"options", {{"pdf_data", ""}, {"certificate_data", ""}, {"password", ""}, {"reason", 1}}}}},
  };
  Dispatcher dispatcher;
  for (const auto& [expected, args] : missing_then_mismatch) {
    // The command name is cut out of the expected text: it starts 9 characters after "command `"
    // begins and ends at the first "`:". The backtick that closes the argument's name is followed
    // by a space, so it does not match.
    const std::string name =
        expected.substr(expected.find("command `") + 9, expected.find("`:") - expected.find("command `") - 9);
    EXPECT_EQ(dispatcher.error_of(name, args), expected);
  }
  EXPECT_TRUE(dispatcher.dialogs.panels.empty()) << "no panel may open for bad arguments";
}

TEST(Dispatch, OnlyExactNamesAreTaken) {
  Dispatcher dispatcher;
  // Near misses: other case, one letter more, one letter less, a trailing space and an empty name.
  // A host command's name is not taken here either.
  for (const std::string name : {"Save_file_dialog", "save_file_dialogs", "save_file_dialo", "SAVE_PDF_DIALOG",
                                 "is_ocr_available ", "", "plugin:fs|read_file"})
    EXPECT_FALSE(dispatcher.call(name, json::object())) << name;
  // 15 letters and a zero byte make 16. A comparison that stopped at the zero would accept this
  // name.
  EXPECT_FALSE(dispatcher.call(std::string("open_pdf_dialog\0", 16), json::object()));
  // Being taken is all that is asked. With no arguments several of these answer with an error,
  // which is still an answer.
  for (const char* name :
       {"open_pdf_dialog", "open_image_dialog", "open_certificate_dialog", "open_files_dialog", "save_pdf_dialog",
        "save_file_dialog", "is_ocr_available", "perform_ocr", "sign_pdf", "verify_signature"})
    EXPECT_TRUE(dispatcher.call(name, json::object())) << name;
}

TEST(Dispatch, NullOptionalKeysReadAsMissingAndExtraKeysAreIgnored) {
  Dispatcher dispatcher;
  // Two saves in which the user picks nothing; each panel uses up one entry.
  dispatcher.dialogs.save_answers = {std::nullopt, std::nullopt};
  auto result = dispatcher.call(
      "save_file_dialog", {{"data", ""}, {"suggestedName", "t.csv"}, {"filterName", nullptr}, {"extensions", nullptr}});
  ASSERT_TRUE(result && result->ok()) << result->error();
  // Closing the panel is a success of the call with `success` false and an empty path, not an
  // error.
  EXPECT_EQ(result->value().dump(), R"({"success":false,"path":""})");
  EXPECT_EQ(dispatcher.dialogs.panels.at(0).filter.label, "Files");
  // With `extensions` null, the panel offers `csv`, the ending of the suggested name.
  EXPECT_EQ(dispatcher.dialogs.panels.at(0).filter.extensions, std::vector<std::string>{"csv"});

  // `language` is not a key of this command, so its wrong type goes unnoticed.
  result = dispatcher.call("save_pdf_dialog", {{"data", ""}, {"suggestedName", "s.pdf"}, {"language", 42}});
  ASSERT_TRUE(result && result->ok());
  EXPECT_EQ(dispatcher.dialogs.panels.at(1).filter.label, "PDF Files");
}

// A byte-channel call's markers read as the parts they name, in place; a
// marker with no part behind it (sent as JSON text) is no file data.
TEST(Dispatch, ByteMarkersReadAsTheirPartsAndNothingElse) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("quillspan-dispatch-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto target = folder / "out.pdf";
  Dispatcher dispatcher;
  dispatcher.dialogs.save_answers = {platform::ChosenLocation{target.string()}};
  // Index 1 picks the second part, so using the first one by mistake would write `x`. These
  // arguments skip the parser, and `1u` gives the unsigned type that the parser gives a
  // non-negative number.
  const json args = {{"data", {{"__quillspanBytes", 1u}}}, {"suggestedName", "out.pdf"}};
  std::vector<platform::SharedBytes> parts = {platform::SharedBytes::of({'x'}),
                                              platform::SharedBytes::of({'%', 'P', 'D', 'F', '\0', '-'})};
  auto answer = std::make_shared<std::promise<CommandResult>>();
  auto future = answer->get_future();
  // Called directly because the fixture's `call` passes no parts. `args` is copied, not moved,
  // since it is used again below.
  ASSERT_TRUE(dispatch_command(
      {"save_pdf_dialog", args, [answer](CommandResult r) { answer->set_value(std::move(r)); }, std::move(parts)},
      dispatcher.context));
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  const auto result = future.get();
  ASSERT_TRUE(result.ok()) << result.error();
  // The file can be read now because the reply comes after the write. Binary mode and the stream
  // buffer iterator keep the zero byte and skip nothing; the expected size of 6 is given for the
  // same reason.
  std::ifstream written(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), std::string("%PDF\0-", 6));
  std::filesystem::remove_all(folder);

  // The same marker without parts is just an object where a string belongs.
  EXPECT_EQ(dispatcher.error_of("save_pdf_dialog", args),
            "invalid args `data` for command `save_pdf_dialog`: expected a string, found an object");
}

TEST(Dispatch, BodyErrorTextPassesThroughUnchanged) {
  Dispatcher dispatcher;
  // The answers are used in order, which also shows the order of steps: the first save takes its
  // location and then fails on the base64 text, before any write to the folder that does not
  // exist. The second has good data but gets the empty location.
  dispatcher.dialogs.save_answers = {platform::ChosenLocation{"/nonexistent-folder/x.pdf"}, platform::ChosenLocation{}};
  // The newline counts towards the length: 4 characters and 1 make 5. It is not skipped as
  // whitespace.
  EXPECT_EQ(dispatcher.error_of("save_pdf_dialog", {{"data", "Zm9v\n"}, {"suggestedName", "x.pdf"}}),
            "Failed to decode base64: invalid length 5 (not a multiple of 4)");
  EXPECT_EQ(dispatcher.error_of("save_pdf_dialog", {{"data", "Zm9v"}, {"suggestedName", "x.pdf"}}),
            "Invalid path type");
  EXPECT_EQ(dispatcher.error_of("perform_ocr", {{"imageData", "iVBORw0K\n"}}),
            "Failed to decode image: invalid length 9 (not a multiple of 4)");
}

TEST(Dispatch, OcrAvailabilityIsAnsweredOnTheCallingThread) {
  FakeFileDialogs dialogs;
  WorkerPool pool{1};
  DispatchContext context{pool, dialogs};
  std::optional<CommandResult> answer;
  std::thread::id answered_on;
  // The reply captures locals by reference and nothing waits for it, which works only because it
  // runs before `dispatch_command` returns.
  ASSERT_TRUE(dispatch_command({"is_ocr_available", json::object(),
                                [&](CommandResult r) {
                                  answered_on = std::this_thread::get_id();
                                  answer = std::move(r);
                                }},
                               context));
  ASSERT_TRUE(answer.has_value()) << "answered before dispatch_command returned";
  EXPECT_EQ(answered_on, std::this_thread::get_id());
  const auto& value = answer->value();
  // Whether the engine is installed depends on the machine, so that value is taken from the
  // answer, while key order and the other values are fixed. The shell lookup below then checks it
  // independently.
  EXPECT_EQ(value.dump(), std::string(R"({"available":)") + (value["available"] ? "true" : "false") +
                              R"(,"platform":"linux","engine":"tesseract"})");
  EXPECT_EQ(value["available"].get<bool>(), std::system("command -v tesseract >/dev/null 2>&1") == 0);
}

// Recognitions wait in their own queue, at most two at a time, and leave the
// shared workers free. A stand-in `tesseract`, configured as the engine by
// its absolute path, logs when it starts and ends.
TEST(Dispatch, RecognitionsAreQueuedApartFromOtherTasks) {
  // `mkdtemp` overwrites the X characters in place, so it needs a writable array and not a
  // literal.
  char folder_pattern[] = "/tmp/quillspan-dispatch-XXXXXX";
  const std::string folder = mkdtemp(folder_pattern);
  const std::string log = folder + "/log";
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable and started. It exits with 1: the recognitions fail, but they still reply,
  // and only the replies are counted.
  std::ofstream(folder + "/tesseract") << "#!/bin/sh\necho start >> " << log << "\nsleep 0.4\necho end >> " << log
                                       << "\nexit 1\n";
  std::filesystem::permissions(folder + "/tesseract", std::filesystem::perms::owner_all);
  // The setting is shared by the whole process, so it is kept here and put back once the
  // recognitions are done.
  const commands::HelperPrograms built_in = commands::helper_programs();
  commands::configure_helper_programs({folder + "/tesseract", built_in.node});

  FakeFileDialogs dialogs;
  dialogs.save_answers = {std::nullopt};
  WorkerPool pool{1};
  DispatchContext context{pool, dialogs};
  std::mutex mutex;
  std::vector<std::string> order;
  // Four recognitions and one save.
  std::latch all{5};
  // The replies refer to locals of this test, so the test must wait for all five before it leaves.
  // The tag is copied, as `record` returns before its reply runs.
  const auto record = [&](std::string tag) {
    return [&, tag](CommandResult) {
      {
        std::lock_guard lock(mutex);
        order.push_back(tag);
      }
      all.count_down();
    };
  };
  const json png = {{"imageData", "iVBORw0KGgo="}};  // the PNG signature alone
  // The recognitions go in first and take at least 0.4 seconds each. If they used the only shared
  // worker, the save would finish last.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(dispatch_command({"perform_ocr", png, record("ocr")}, context));
  ASSERT_TRUE(
      dispatch_command({"save_pdf_dialog", {{"data", ""}, {"suggestedName", "a.pdf"}}, record("save")}, context));
  all.wait();
  commands::configure_helper_programs(built_in);

  // Read without the lock: each reply adds its tag before it counts down, and the wait ends only
  // after the fifth.
  EXPECT_EQ(order.front(), "save") << "the one shared worker was not held by recognitions";
  std::ifstream in(log);
  int running = 0, most = 0, started = 0;
  for (std::string line; std::getline(in, line);) {
    started += line == "start";
    // Adds 1 for a start and takes 1 away for an end, so `most` is the highest overlap. The lines
    // start, start, end, start give 1, 2, 1, 2 and a peak of 2.
    running += line == "start" ? 1 : -1;
    most = std::max(most, running);
  }
  EXPECT_EQ(started, 4);
  // An upper bound and not an exact value, because a slow machine may never show two at once.
  EXPECT_LE(most, 2);
  std::filesystem::remove_all(folder);
}

// A panel that blocks until released, to show that dispatch does not wait.
class BlockingDialogs final : public platform::FileDialogs {
 public:
  std::latch release{1};
  // Holds the worker that called it until the test counts `release` down, then returns no files,
  // as if the user had cancelled.
  std::vector<platform::ChosenLocation> choose_open(const platform::FileFilter&, bool) override {
    release.wait();
    return {};
  }
  std::optional<platform::ChosenLocation> choose_save(const platform::FileFilter&, const std::string&) override {
    return std::nullopt;
  }
};

TEST(Dispatch, TasksRunWithoutBeingWaitedForAndAnswerInFinishingOrder) {
  BlockingDialogs dialogs;
  // Two workers are needed: the open holds one for most of the test, and with a single worker the
  // save would never run and `saved.wait()` would not return.
  WorkerPool pool{2};
  DispatchContext context{pool, dialogs};
  std::mutex mutex;
  std::vector<std::string> order;
  std::latch both{2};
  std::latch saved{1};
  const auto record = [&](std::string tag) {
    return [&, tag](CommandResult) {
      {
        std::lock_guard lock(mutex);
        order.push_back(tag);
      }
      // Counted after the tag is stored, so the check that follows `saved.wait()` is sure to find
      // it.
      if (tag == "save") saved.count_down();
      both.count_down();
    };
  };
  ASSERT_TRUE(dispatch_command({"open_pdf_dialog", json::object(), record("blocked open")}, context));
  ASSERT_TRUE(
      dispatch_command({"save_pdf_dialog", {{"data", ""}, {"suggestedName", "a.pdf"}}, record("save")}, context));
  // The save answers while the open is still held in its dialog.
  saved.wait();
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, std::vector<std::string>{"save"});
  }
  // Has to come before `both.wait()`, since the open cannot reply until it is released.
  dialogs.release.count_down();
  both.wait();
  EXPECT_EQ(order, (std::vector<std::string>{"save", "blocked open"}));
}

}  // namespace
}  // namespace quillspan::bridge
