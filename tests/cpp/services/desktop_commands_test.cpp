/*
 * Drives the clipboard, dialog, shell and process commands by their full names and compares the
 * whole answer, text and reply count included, with the expected one. The fixture registers the
 * four families against fakes; a test then reads what the fakes recorded, or sets them up to fail.
 * Commands that reply during the call go through invoke. Those that wait for the system or the
 * user go through start, whose answer stays at 0 replies until the test makes the fake respond.
 */
#include "services/desktop_commands.h"

#include <gtest/gtest.h>

#include "bridge/external_address.h"
#include "fakes/fake_desktop.h"
#include "invoke.h"

namespace quillspan::services {
namespace {

using nlohmann::json;
using testing::bad;
using testing::good;
using testing::invoke;
using testing::start;

// The command and the key each appear twice in this text: for `plugin:shell|open` and `path` it
// ends in "command plugin:shell|open missing required key path". An absent required key gets this
// text, while a key present as null gets the mismatch one.
std::string missing(const char* command, const char* key) {
  return std::string("invalid args `") + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}

// The reason is passed whole because its wording depends on the value found: a number is quoted,
// as in "found the number 5", but an array is only named.
std::string mismatch(const char* command, const char* key, const char* reason) {
  return std::string("invalid args `") + key + "` for command `" + command + "`: " + reason;
}

struct DesktopFamilies : ::testing::Test {
  fakes::FakeClipboard clipboard;
  fakes::FakeMessageDialogs dialogs;
  fakes::FakeSystemShell shell;
  fakes::FakeProcessControl process;
  // Declared after the fakes, so it is destroyed before them. The commands act on these very
  // objects, which is why a test can change a fake after SetUp and see the next call behave
  // differently.
  bridge::HostCommandRegistry registry;

  void SetUp() override {
    // Restart is refused for a program that is not in this list, so the path has to match the one
    // given to register_process_commands below.
    process.runnable = {"/opt/quillspan/quillspan"};
    register_clipboard_commands(registry, clipboard);
    register_dialog_commands(registry, dialogs);
    register_shell_commands(registry, shell);
    register_process_commands(registry, "/opt/quillspan/quillspan", process);
  }
};

TEST_F(DesktopFamilies, ClipboardTextIsWrittenAndReadBackWhenTheSystemAnswers) {
  // The text mixes a two-byte UTF-8 character with double quotes, so an encoding or escaping slip
  // on either the way in or the way out would show.
  EXPECT_EQ(invoke(registry, "plugin:clipboard-manager|write_text", {{"text", "caf\xc3\xa9 \"x\""}}), good("null"));
  EXPECT_EQ(clipboard.written, std::vector<std::string>{"caf\xc3\xa9 \"x\""});
  const auto read = start(registry, "plugin:clipboard-manager|read_text");
  EXPECT_EQ(read->replies, 0) << "the answer waits for the clipboard";
  clipboard.answer_reads();
  // The answer is JSON text, so the quotes come back escaped, while the UTF-8 bytes stay as they
  // are.
  EXPECT_EQ(*read, good("\"caf\xc3\xa9 \\\"x\\\"\""));

  // A clipboard without text is an error to the page, not a null or an empty string.
  clipboard.text.reset();
  const auto empty = start(registry, "plugin:clipboard-manager|read_text");
  clipboard.answer_reads();
  EXPECT_EQ(*empty, bad("The clipboard holds no text"));
}

// The dialog answers null only once the user closed it; every field reaches
// the platform as the page gave it.
TEST_F(DesktopFamilies, MessageDialogAnswersWhenClosed) {
  const auto answer = start(registry, "plugin:dialog|message",
                            {{"message", "Saved."}, {"title", "Quillspan"}, {"kind", "warning"}, {"okLabel", "Fine"}});
  EXPECT_EQ(answer->replies, 0);
  // A fatal check, because the lines after it index the first dialog.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].message, "Saved.");
  EXPECT_EQ(dialogs.shown[0].title, "Quillspan");
  EXPECT_EQ(dialogs.shown[0].kind, platform::MessageKind::warning);
  EXPECT_EQ(dialogs.shown[0].ok_label, std::optional<std::string>("Fine"));
  dialogs.close_all();
  EXPECT_EQ(*answer, good("null"));

  // Kinds match by exact case, and whatever is not recognised, null included, falls back to info:
  // "ERROR" gives info where "error" gives error.
  const std::pair<json, platform::MessageKind> kinds[] = {
      {"error", platform::MessageKind::error}, {"info", platform::MessageKind::info},
      {"ERROR", platform::MessageKind::info},  {nullptr, platform::MessageKind::info},
      {"other", platform::MessageKind::info},
  };
  for (const auto& [kind, expected] : kinds) {
    // Without the clear, shown[0] would still be the dialog of an earlier round.
    dialogs.shown.clear();
    // The returned answer is dropped while the dialog is still open. That is fine because the
    // reply callback shares ownership of it.
    start(registry, "plugin:dialog|message", {{"message", "m"}, {"kind", kind}});
    ASSERT_EQ(dialogs.shown.size(), 1u) << kind.dump();
    EXPECT_EQ(dialogs.shown[0].kind, expected) << kind.dump();
    EXPECT_EQ(dialogs.shown[0].title, "") << "no title is an empty one";
    EXPECT_FALSE(dialogs.shown[0].ok_label) << "the platform's own OK text";
  }
}

TEST_F(DesktopFamilies, ShellOpensOnlyExternalAddressesCleaned) {
  EXPECT_EQ(invoke(registry, "plugin:shell|open", {{"path", "https://example.com/a b"}}), good("null"));
  EXPECT_EQ(invoke(registry, "plugin:shell|open", {{"path", "mailto:help@example.com?subject=Hi&attach=/etc/passwd"}}),
            good("null"));
  // The space in the web address passes through unchanged. The mail address keeps its subject but
  // loses the attach field, which names a local file.
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"https://example.com/a b", "mailto:help@example.com?subject=Hi"}));

  shell.opened.clear();
  // The scheme is compared by exact case, so even HTTPS in capitals is refused, and an empty
  // address gets the same text as a forbidden scheme.
  const std::pair<const char*, std::string> refused[] = {
      {"file:///etc/passwd", "Only http, https, mailto and tel addresses can be opened"},
      {"javascript:alert(1)", "Only http, https, mailto and tel addresses can be opened"},
      {"HTTPS://example.com", "Only http, https, mailto and tel addresses can be opened"},
      {"", "Only http, https, mailto and tel addresses can be opened"},
  };
  for (const auto& [address, error] : refused)
    EXPECT_EQ(invoke(registry, "plugin:shell|open", {{"path", address}}), bad(error)) << address;
  // The address alone would be accepted here; the presence of `with` is what turns the call down.
  EXPECT_EQ(invoke(registry, "plugin:shell|open", {{"path", "https://example.com"}, {"with", "firefox"}}),
            bad("Opening with a chosen program is not supported"));
  EXPECT_TRUE(shell.opened.empty()) << "nothing refused reaches the system";

  // A failure of the system itself is reported with both the address and the system's reason.
  shell.failure = "no handler";
  EXPECT_EQ(invoke(registry, "plugin:shell|open", {{"path", "tel:+15555550100"}}),
            bad("Failed to open tel:+15555550100: no handler"));
}

TEST_F(DesktopFamilies, ExitTakesAWholeStatusFrom0To255) {
  EXPECT_EQ(invoke(registry, "plugin:process|exit"), good("null"));
  EXPECT_EQ(invoke(registry, "plugin:process|exit", {{"code", 255}}), good("null"));
  EXPECT_EQ(invoke(registry, "plugin:process|exit", {{"code", nullptr}}), good("null"));
  // An absent code and a null code both mean status 0, and 255 is the highest status accepted.
  EXPECT_EQ(process.exits, (std::vector<int>{0, 255, 0}));
  // These are numbers, so they pass the type check and fail on the range or on being fractional:
  // 256 is one too high, -1 one too low.
  for (const json& code : {json(256), json(-1), json(1.5)})
    EXPECT_EQ(invoke(registry, "plugin:process|exit", {{"code", code}}),
              bad("Exit code must be a whole number from 0 to 255"))
        << code.dump();
  // A string fails earlier, on its type, so it gets the argument text and not the range text, even
  // though "1" reads like a valid status.
  EXPECT_EQ(invoke(registry, "plugin:process|exit", {{"code", "1"}}),
            bad(mismatch("plugin:process|exit", "code", "expected a number, found a string")));
  EXPECT_EQ(process.exits.size(), 3u) << "a refused code ends nothing";
}

TEST_F(DesktopFamilies, RestartAsksThePageAndFailsWhenTheUserStays) {
  // start is needed here: the command replies only if the restart is called off.
  const auto answer = start(registry, "plugin:process|restart");
  EXPECT_EQ(process.restarts, std::vector<std::string>{"/opt/quillspan/quillspan"});
  EXPECT_EQ(answer->replies, 0) << "a restart that happens never answers";
  ASSERT_TRUE(process.stayed);
  // Plays the user choosing to stay, which is the one outcome that sends the page a reply.
  process.stayed();
  EXPECT_EQ(*answer, bad(k_restart_declined));

  // A separate registry, so that the fixture's runnable path stays out of the way.
  bridge::HostCommandRegistry lost;
  register_process_commands(lost, "", process);
  // The two spaces are right: the empty path is printed between them.
  EXPECT_EQ(invoke(lost, "plugin:process|restart"), bad("Cannot restart: the program  cannot be run"));
  // Registering the family again on the same registry puts the new path in force, as the next
  // answer shows.
  register_process_commands(lost, "/tmp/gone/quillspan", process);
  EXPECT_EQ(invoke(lost, "plugin:process|restart"),
            bad("Cannot restart: the program /tmp/gone/quillspan cannot be run"));
  EXPECT_EQ(process.restarts.size(), 1u) << "nothing closes when the program cannot run";
}

TEST_F(DesktopFamilies, MissingAndWrongArgumentsAreRejectedWithTheirTexts) {
  // Each row holds a command, its arguments and the full error text. The dialog rows with a bad
  // title, kind or okLabel carry a valid message, so the optional fields are what is being
  // refused.
  const std::tuple<const char*, json, std::string> cases[] = {
      {"plugin:clipboard-manager|write_text", json::object(), missing("plugin:clipboard-manager|write_text", "text")},
      {"plugin:clipboard-manager|write_text",
       {{"text", 5}},
       mismatch("plugin:clipboard-manager|write_text", "text", "expected a string, found the number 5")},
      {"plugin:clipboard-manager|write_text",
       {{"text", nullptr}},
       mismatch("plugin:clipboard-manager|write_text", "text", "expected a string, found null")},
      {"plugin:dialog|message", json::object(), missing("plugin:dialog|message", "message")},
      {"plugin:dialog|message",
       {{"message", "m"}, {"title", 1}},
       mismatch("plugin:dialog|message", "title", "expected a string, found the number 1")},
      {"plugin:dialog|message",
       {{"message", "m"}, {"kind", true}},
       mismatch("plugin:dialog|message", "kind", "expected a string, found the boolean true")},
      {"plugin:dialog|message",
       {{"message", "m"}, {"okLabel", json::array()}},
       mismatch("plugin:dialog|message", "okLabel", "expected a string, found an array")},
      {"plugin:shell|open", json::object(), missing("plugin:shell|open", "path")},
      {"plugin:shell|open",
       {{"path", json::object()}},
       mismatch("plugin:shell|open", "path", "expected a string, found an object")},
  };
  for (const auto& [command, args, error] : cases)
    EXPECT_EQ(invoke(registry, command, args), bad(error)) << command << " " << args.dump();
  // Arguments are checked before the system is touched: even the dialog rows with a valid message
  // have shown nothing.
  EXPECT_TRUE(clipboard.written.empty());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(shell.opened.empty());
}

}  // namespace
}  // namespace quillspan::services
