/*
 * Checks PDF signing from its small helpers up to whole runs. The first tests call the answer
 * reader, the request writer and the script lookup directly; the SignPdf tests then start a real
 * script runtime on small scripts written into a temporary folder. There sign_with puts a script
 * where the lookup expects it and hands the same folder to sign_pdf_with, so a script has to be in
 * place before a run can reach the runtime. Results come in two forms that callers must tell
 * apart: a failed result with an error text, and an ok result whose JSON may still say success
 * false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "commands/signing/sidecar_location.h"
#include "commands/signing/sidecar_protocol.h"
#include "commands/signing_commands.h"
#include "stub_program.h"
#include "temp_folder.h"

namespace quillspan::commands {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Accepted outputs are checked by the JSON built from them, refused ones by their error.
// Surrounding white space and unknown keys are accepted, and an absent `pdfBase64` or `error`
// reads as null, but `success` must be there exactly once and be a boolean.
TEST(SidecarResponse, ReaderTable) {
  struct Case {
    std::string output;
    std::string result;  // the SigningResult written from it; empty when refused
    // Matched only at the start of the error, so whatever follows "parse error" is left open.
    std::string fault = "";
  };
  const Case cases[] = {
      {R"({"success":true,"pdfBase64":"JVBE","error":null})", R"({"success":true,"data":"JVBE","error":null})"},
      {" \n{\"success\":false,\"error\":\"bad password\",\"extra\":[1]}\n ",
       R"({"success":false,"data":null,"error":"bad password"})"},
      {R"({"success":true})", R"({"success":true,"data":null,"error":null})"},
      {R"({"pdfBase64":"JVBE"})", "", "missing field `success`"},
      {R"({"success":true,"success":true})", "", "duplicate field `success`"},
      {R"({"success":1})", "", "`success`: expected a boolean, found the number 1"},
      {R"({"success":true,"pdfBase64":7})", "", "`pdfBase64`: expected a string or null, found the number 7"},
      {R"({"success":true,"error":{}})", "", "`error`: expected a string or null, found an object"},
      {R"({"success":true}})", "", "parse error"},
      {"", "", "parse error"},
  };
  for (const auto& c : cases) {
    const auto response = signing::read_sidecar_response(c.output);
    // An accepted answer always leads to a non-empty JSON text, which leaves the empty string free
    // to mark a refusal.
    if (c.result.empty()) {
      ASSERT_FALSE(response.ok()) << c.output;
      // rfind with position 0 can match only at the very start, so 0 means "begins with" and any
      // mismatch gives npos.
      EXPECT_EQ(response.error().rfind(c.fault, 0), 0u) << c.output << ": " << response.error();
      continue;
    }
    ASSERT_TRUE(response.ok()) << c.output << ": " << response.error();
    const auto& r = response.value();
    // Comparing the dumped text rather than parsed values also fixes the order of the keys and the
    // renaming of `pdfBase64` to `data`.
    EXPECT_EQ(signing::signing_result(r.success, r.pdf_base64, r.error).dump(), c.result);
  }
}

// The password is the three characters p"w; inside the raw literal the backslash is the JSON
// escape expected in the output. A missing reason keeps its key with null instead of being
// dropped.
TEST(SidecarRequest, CompactInTheProtocolsOrderWithNullForMissingTexts) {
  SigningOptions options{"UERG", "Q0VSVA==", "p\"w", std::nullopt, "Berlin"};
  EXPECT_EQ(signing::sidecar_request(options).value(),
            R"({"action":"sign","pdfBase64":"UERG","certBase64":"Q0VSVA==","password":"p\"w","reason":null,)"
            R"("location":"Berlin"})");
}

// The folders are filled in reverse order of preference: neither has the script, then only the
// development folder, then both. Filling the resource folder first would leave the fallback
// untested.
TEST(SidecarLocation, ResourceFolderFirstThenTheDevelopmentFolder) {
  TempFolder resources, sources;
  const std::string relative = signing::k_sidecar_relative_path;
  auto lookup = signing::locate_sidecar(resources.path(), std::nullopt);
  EXPECT_FALSE(lookup.found);
  EXPECT_EQ(lookup.path, resources.path() + "/" + relative);
  lookup = signing::locate_sidecar(resources.path(), sources.path());
  EXPECT_FALSE(lookup.found);
  EXPECT_EQ(lookup.path, sources.path() + "/" + relative) << "the last path tried";

  std::filesystem::create_directories(sources.file("sidecars/pdf-signer"));
  // An empty file is enough, since the lookup goes by the file's presence and not by its content.
  write_file(sources.file(relative), "");
  lookup = signing::locate_sidecar(resources.path(), sources.path());
  EXPECT_TRUE(lookup.found);
  EXPECT_EQ(lookup.path, sources.file(relative));

  // Both copies exist from here on, so only the search order can decide the answer.
  std::filesystem::create_directories(resources.file("sidecars/pdf-signer"));
  write_file(resources.file(relative), "");
  lookup = signing::locate_sidecar(resources.path(), sources.path());
  EXPECT_TRUE(lookup.found);
  EXPECT_EQ(lookup.path, resources.file(relative));
}

TEST(SidecarLocation, TheResourceFolderIsTheProgramsFolder) {
  const auto folder = signing::application_resource_folder();
  ASSERT_TRUE(folder.ok()) << folder.error();
  // /proc/self/exe is Linux's link to the running binary; canonical resolves it, so the expected
  // folder is the one holding this test program, whatever the working directory.
  EXPECT_EQ(folder.value(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// sign_pdf with a stand-in script, run by `node` as the real one is.
class SignPdf : public ::testing::Test {
 protected:
  // Overwrites the script on each call, so a test can run several in turn. Without a development
  // folder the lookup cannot fall back to another copy, and the runtime and time limit keep the
  // defaults of SidecarSetup.
  CommandResult sign_with(const std::string& script,
                          const SigningOptions& options = {"UERG", "Q0VSVA==", "pw", {}, {}}) {
    std::filesystem::create_directories(m_resources.file("sidecars/pdf-signer"));
    write_file(m_resources.file(signing::k_sidecar_relative_path), script);
    return sign_pdf_with(options, {m_resources.path(), std::nullopt});
  }
  // Folds both kinds of result into one string to compare. They cannot be confused, because a
  // dumped object starts with a brace and never with "error: ".
  static std::string text_of(const CommandResult& result) {
    return result.ok() ? result.value().dump() : "error: " + result.error();
  }

  // GoogleTest builds a new fixture for each test, so no script is left over from an earlier one.
  TempFolder m_resources;
};

// What the stand-in reads from standard input, as an answer's "error".
constexpr const char* k_echo_request = R"(
let input = "";
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => process.stdout.write(JSON.stringify({ success: false, error: input })));
)";

// The script answers only at the end of its input, so this also shows that the command closes the
// script's input after writing; otherwise the "end" event would not come.
TEST_F(SignPdf, TheRequestReachesTheScriptWithNullsForMissingTexts) {
  const auto result = sign_with(k_echo_request);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(
      result.value()["error"],
      R"({"action":"sign","pdfBase64":"UERG","certBase64":"Q0VSVA==","password":"pw","reason":null,"location":null})");
  EXPECT_EQ(result.value()["success"], false);
  EXPECT_EQ(result.value()["data"], nullptr);
}

TEST_F(SignPdf, EveryFailureOfTheTable) {
  struct Case {
    const char* name;
    std::string script;
    std::string expected;
  };
  // These are raw literals: in the script `\n` is JavaScript's escape for a newline, and in the
  // expected text it is the two characters that dump() writes for that newline.
  const Case cases[] = {
      {"answer with success false passes unchanged",
       R"(process.stdout.write('{"success":false,"error":"Wrong password"}'))",
       R"({"success":false,"data":null,"error":"Wrong password"})"},
      {"success without data is answered as it is", R"(process.stdout.write('{"success":true}'))",
       R"({"success":true,"data":null,"error":null})"},
      {"failure status wins over a printed answer",
       R"(process.stdout.write('{"success":true,"pdfBase64":"QQ=="}'); process.stderr.write("broke\n"); process.exit(2))",
       R"({"success":false,"data":null,"error":"Sidecar failed: broke\n"})"},
      {"nothing printed", "", "error: Failed to parse sidecar response: parse error"},
      {"unreadable answer", R"(process.stdout.write('{"success":"yes"}'))",
       "error: Failed to parse sidecar response: `success`: expected a boolean, found a string - Raw: "
       "{\"success\":\"yes\"}"},
  };
  for (const auto& c : cases) {
    const std::string text = text_of(sign_with(c.script));
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.name << ": " << text;
  }
  // The table compares only beginnings, so the end of the message needs its own check.
  EXPECT_TRUE(text_of(sign_with("")).ends_with(" - Raw: ")) << "the raw output is empty";
}

TEST_F(SignPdf, MissingScriptRuntimeAndEarlyEnd) {
  // Nothing has been written to this test's folder yet, so the lookup fails. That is an ok result
  // with success false, unlike the runtime failures below, which fail the result itself.
  const auto missing = sign_pdf_with({"", "", "", {}, {}}, {m_resources.path(), std::nullopt});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value().dump(), R"({"success":false,"data":null,"error":"Sidecar not found at: )" +
                                        m_resources.path() + R"(/sidecars/pdf-signer/bundle.js"})");

  // Called only to put a script in place; without it the next calls would stop at "Sidecar not
  // found" and never try the runtime.
  sign_with("");
  const auto no_runtime =
      sign_pdf_with({"", "", "", {}, {}}, {m_resources.path(), std::nullopt, m_resources.file("no-node")});
  ASSERT_FALSE(no_runtime.ok());
  EXPECT_EQ(no_runtime.error(), "Failed to spawn sidecar: No such file or directory");

  // A bare runtime name is never looked up in PATH, where a planted `node`
  // could wait; the default is the absolute path the build found.
  EXPECT_TRUE(SidecarSetup{}.runtime.starts_with('/')) << SidecarSetup{}.runtime;
  const auto bare = sign_pdf_with({"", "", "", {}, {}}, {m_resources.path(), std::nullopt, "node"});
  ASSERT_FALSE(bare.ok());
  EXPECT_EQ(bare.error(), "Failed to spawn sidecar: the script runtime is not an absolute path: node");

  // A script that closes its input and ends while a large request is still
  // being written.
  SigningOptions large{std::string(8 << 20, 'A'), "", "", {}, {}};
  // 8 MiB is far more than a pipe buffers, so the write is still under way when the reading end
  // goes away. The write error is reported in preference to the parse error that the empty output
  // would give.
  const std::string text = text_of(sign_with("require('fs').closeSync(0)", large));
  EXPECT_EQ(text, "error: Failed to write to sidecar: Broken pipe");
}

TEST_F(SignPdf, LargeAnswersWhileTheRequestIsStillBeingWritten) {
  // The stand-in prints 4 MiB on both outputs before it reads anything: with
  // a command that wrote first and read afterwards, both sides would wait.
  const std::string script = R"(
const big = "A".repeat(4 << 20);
process.stderr.write(big);
process.stdout.write('{"success":true,"pdfBase64":"' + big + '","error":null}', () => {
  let length = 0;
  process.stdin.on("data", (chunk) => (length += chunk.length));
  process.stdin.on("end", () => process.stderr.write(String(length)));
});
)";
  // The request is also larger than a pipe's buffer, so it cannot be handed over whole before the
  // script starts reading.
  SigningOptions large{std::string(4 << 20, 'B'), "", "", {}, {}};
  const auto result = sign_with(script, large);
  // The error text may quote the script's raw output, here over 4 MiB, so only its start is
  // printed.
  ASSERT_TRUE(result.ok()) << result.error().substr(0, 200);
  EXPECT_EQ(result.value()["data"].get<std::string>().size(), std::size_t{4} << 20);
}

// A certificate file past the bound never reaches the script, as text or
// as bytes: the answer is one sentence, with no script output in it. One at
// the bound still goes.
TEST_F(SignPdf, ACertificatePastTheBoundIsRefusedWithASentence) {
  const std::string refusal =
      R"({"success":false,"data":null,"error":"The certificate file is larger than 4 MB, far more than a certificate )"
      R"(file holds, and was not read. Choose the .p12 or .pfx file of your certificate."})";
  // Node emits "end" only once the input has been consumed, hence the "data" listener that throws
  // the chunks away.
  const std::string script = R"(process.stdin.on("data", () => {});
process.stdin.on("end", () => process.stdout.write('{"success":true}'));)";
  const std::vector<std::uint8_t> bytes(k_max_certificate_bytes + 1, 0x30);
  // Base64 writes three bytes as four characters. With a bound of 10 bytes this would give 10 / 3
  // * 4 = 12 characters, which hold at most 9 bytes, while four more could hold 12 and pass the
  // bound.
  const std::size_t text_at_bound = k_max_certificate_bytes / 3 * 4;
  const std::pair<FileData, std::string> cases[] = {
      {FileData(std::string(text_at_bound + 4, 'A')), refusal},
      {FileData::view_of(bytes), refusal},
      {FileData(std::string(text_at_bound, 'A')), R"({"success":true,"data":null,"error":null})"},
  };
  for (const auto& [certificate, expected] : cases) {
    EXPECT_EQ(text_of(sign_with(script, {"UERG", certificate, "pw", {}, {}})), expected);
  }
  // Refused before the script is even looked for.
  TempFolder empty;
  // This folder holds no script, so a lookup made first would answer "Sidecar not found at"
  // instead of the refusal.
  const auto unsent = sign_pdf_with({"UERG", FileData::view_of(bytes), "pw", {}, {}}, {empty.path(), std::nullopt});
  EXPECT_EQ(text_of(unsent), refusal);
}

// The interval timer keeps the script running until it is killed. The setup is built by hand
// because sign_with has no way to pass a time limit.
TEST_F(SignPdf, AScriptPastItsTimeLimitIsKilledAndAnswersSuccessFalse) {
  std::filesystem::create_directories(m_resources.file("sidecars/pdf-signer"));
  write_file(m_resources.file(signing::k_sidecar_relative_path), "setInterval(() => {}, 1000)");
  SidecarSetup setup{m_resources.path(), std::nullopt};
  setup.time_limit = std::chrono::milliseconds(300);
  const auto result = sign_pdf_with({"UERG", "", "", {}, {}}, setup);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["success"], false);
  EXPECT_EQ(result.value()["error"],
            "Signing took longer than 300 ms and was stopped. The certificate file may "
            "demand an unusual amount of work to open.");
}

TEST(VerifySignature, FixedAnswerForAnyInput) {
  for (const std::string input : {"", "JVBERi0=", "not base64"})
    EXPECT_EQ(
        verify_signature(input).value().dump(),
        R"({"valid":false,"signer":null,"signed_at":null,"error":"Signature verification not yet implemented."})");
}

}  // namespace
}  // namespace quillspan::commands
