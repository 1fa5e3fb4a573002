/*
 * Tests text recognition in two layers. The first group passes Tesseract's tab-separated output to
 * lines_from_tsv, then builds replies from the lines and reads them back with read_ocr_result. The
 * second group runs the whole command with small shell scripts in place of the engine, so that
 * each outcome can be produced at will. Its fixture points TMPDIR at a private folder before each
 * test, which lets the tests prove that no temporary file outlives a call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/base64.h"
#include "commands/ocr/ocr_result.h"
#include "commands/ocr/tesseract_reply.h"
#include "commands/ocr_commands.h"
#include "stub_program.h"
#include "temp_folder.h"

namespace quillspan::commands::ocr {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_stub;

// The twelve column names every output must begin with; lines_from_tsv refuses text whose first
// row is anything else.
constexpr const char* k_header =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
const std::string k_png_signature = "\x89PNG\r\n\x1a\n";

// The folder comes from a macro set by the build, so the tests do not depend on the working
// directory.
std::string fixture(const std::string& name) {
  return read_file(std::string(QUILLSPAN_OCR_FIXTURE_DIR) + "/" + name);
}

TEST(TesseractReply, LinesOfTheFixtureInReadingOrder) {
  // three-lines.tsv: Tesseract on a 1275 x 825 rendering of three-lines.pdf.
  const auto lines = lines_from_tsv(fixture("three-lines.tsv"));
  ASSERT_TRUE(lines.ok()) << lines.error();
  ASSERT_EQ(lines.value().size(), 3u);
  const char* texts[] = {"Quarterly report for Harbour Street", "Invoice number 4821 paid in full",
                         "Signed and dated by the treasurer"};
  // The level-4 rows of the fixture, in pixels.
  const double boxes[][4] = {{152, 169, 634, 40}, {154, 253, 581, 39}, {152, 335, 627, 40}};
  // The mean of each line's word confidences, from the level-5 rows.
  const double confidences[] = {(96.760010 + 96.742004 + 96.267250 + 96.804214 + 96.660126) / 5 / 100,
                                (96.297714 + 96.154213 + 96.469833 + 96.290634 + 94.860130 + 96.251480) / 6 / 100,
                                (96.673584 + 95.286163 + 96.475769 + 96.461685 + 96.748543 + 95.983757) / 6 / 100};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& line = lines.value()[i];
    EXPECT_EQ(line.text, texts[i]);
    EXPECT_NEAR(line.confidence, confidences[i], 1e-9) << i;
    // Bounds are fractions of the page: left and width are divided by the page width, top and
    // height by its height. The first line's left edge is 152 / 1275, about 0.119. One division
    // gives a repeatable double, while the confidences above are means and get a small tolerance.
    const double expected[] = {boxes[i][0] / 1275, boxes[i][1] / 825, boxes[i][2] / 1275, boxes[i][3] / 825};
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(line.bounds[k], expected[k]) << i << " " << k;
  }
}

// Page 1 measures 200 x 100 and page 2 400 x 50. Page 1 has three line rows, of which one holds
// only a blank word and one no words at all, so two lines remain over both pages. Some rows end in
// \r\n to show that the carriage return does not become part of the text.
TEST(TesseractReply, EmptyLinesAreSkippedAndEachPageHasItsOwnSize) {
  const std::string tsv = std::string(k_header) +
                          "1\t1\t0\t0\t0\t0\t0\t0\t200\t100\t-1\t\n"
                          "4\t1\t1\t1\t1\t0\t20\t10\t100\t20\t-1\t\n"
                          "5\t1\t1\t1\t1\t1\t20\t10\t40\t20\t90\t  \n"  // a blank word alone: the line is empty
                          "4\t1\t1\t1\t2\t0\t20\t40\t100\t20\t-1\t\n"   // a line without words
                          "4\t1\t1\t1\t3\t0\t20\t70\t100\t20\t-1\t\r\n"
                          "5\t1\t1\t1\t3\t1\t20\t70\t40\t20\t80\ta\"b\r\n"
                          "5\t1\t1\t1\t3\t2\t70\t70\t40\t20\t-1\t\\c\r\n"  // no confidence counts as 0
                          "1\t2\t0\t0\t0\t0\t0\t0\t400\t50\t-1\t\n"
                          "4\t2\t1\t1\t1\t0\t40\t5\t200\t10\t-1\t\n"
                          "5\t2\t1\t1\t1\t1\t40\t5\t200\t10\t50.5\tnext\n";
  const auto lines = lines_from_tsv(tsv);
  ASSERT_TRUE(lines.ok()) << lines.error();
  ASSERT_EQ(lines.value().size(), 2u);
  // The words are joined by one space. Quotes and backslashes have no special meaning in this
  // output and must come through as they are.
  EXPECT_EQ(lines.value()[0].text, "a\"b \\c");
  // The words score 80 and -1, and the -1 counts as 0: (80 + 0) / 2 / 100 = 0.4. Averaging the raw
  // -1 would give 0.395.
  EXPECT_DOUBLE_EQ(lines.value()[0].confidence, 0.4);
  // From the line's own row: 20/200, 70/100, 100/200 and 20/100.
  EXPECT_EQ(lines.value()[0].bounds, (std::array<double, 4>{0.1, 0.7, 0.5, 0.2}));
  // Each non-blank word with its own box and confidence.
  ASSERT_EQ(lines.value()[0].words.size(), 2u);
  EXPECT_EQ(lines.value()[0].words[0].text, "a\"b");
  EXPECT_DOUBLE_EQ(lines.value()[0].words[0].confidence, 0.8);
  EXPECT_EQ(lines.value()[0].words[0].bounds, (std::array<double, 4>{0.1, 0.7, 0.2, 0.2}));
  EXPECT_EQ(lines.value()[0].words[1].text, "\\c");
  EXPECT_EQ(lines.value()[0].words[1].bounds, (std::array<double, 4>{0.35, 0.7, 0.2, 0.2}));
  // 40/400, 5/50, 200/400 and 10/50. Keeping the size of page 1 would give 0.2, 0.05, 1.0 and 0.1
  // instead.
  EXPECT_EQ(lines.value()[1].words[0].bounds, (std::array<double, 4>{0.1, 0.1, 0.5, 0.2}));
  EXPECT_EQ(lines.value()[1].text, "next");
  EXPECT_DOUBLE_EQ(lines.value()[1].confidence, 0.505);
  EXPECT_EQ(lines.value()[1].bounds, (std::array<double, 4>{0.1, 0.1, 0.5, 0.2}));
}

TEST(TesseractReply, MalformedOutputIsRefusedNamingTheRow) {
  // Rows and columns count from 1 and the header is row 1, so the first data row is row 2. The
  // second case lacks the tab before the empty text and so has 11 columns. The last case has a
  // line before any page row, which leaves no size to divide its pixels by.
  const std::pair<std::string, std::string> cases[] = {
      {"hello\n", "Tesseract output row 1: missing the column header"},
      {std::string(k_header) + "1\t1\t0\t0\t0\t0\t0\t0\t200\t100\t-1\n",
       "Tesseract output row 2: expected 12 columns, found 11"},
      {std::string(k_header) + "1\t1\t0\t0\t0\t0\t0\t0\tx\t100\t-1\t\n",
       "Tesseract output row 2: column 9 is not a whole number"},
      {std::string(k_header) + "1\t1\t0\t0\t0\t0\t0\t0\t9\t100\tnan%\t\n",
       "Tesseract output row 2: the confidence is not a number"},
      {std::string(k_header) + "4\t1\t1\t1\t1\t0\t20\t10\t100\t20\t-1\t\n",
       "Tesseract output row 2: a line outside a page of known size"},
  };
  for (const auto& [tsv, fault] : cases) {
    const auto lines = lines_from_tsv(tsv);
    ASSERT_FALSE(lines.ok()) << fault;
    EXPECT_EQ(lines.error(), fault);
  }
}

TEST(TesseractReply, SuccessReplyJoinsTheLinesAndReadsBack) {
  const auto lines = lines_from_tsv(fixture("three-lines.tsv"));
  ASSERT_TRUE(lines.ok());
  // The reply goes through the same reader as any other, so this fails if the writer and the
  // reader disagree on a key or a type.
  const auto result = read_ocr_result(success_reply(lines.value()));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().full_text,
            "Quarterly report for Harbour Street\nInvoice number 4821 paid in full\nSigned and dated by the treasurer");
  EXPECT_EQ(result.value().text_blocks.size(), 3u);
  // The first word of the fixture's level-5 rows, as the answer carries it.
  const auto& words = result.value().text_blocks[0].words;
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[0].text, "Quarterly");
  EXPECT_NEAR(words[0].confidence, 0.96760010, 1e-9);
  // Exact equality after a trip through JSON text requires the numbers to be written with enough
  // digits to give back the same doubles.
  EXPECT_EQ(words[0].bounds, (std::array<double, 4>{152.0 / 1275, 169.0 / 825, 168.0 / 1275, 40.0 / 825}));
  EXPECT_FALSE(result.value().error.has_value());
  EXPECT_EQ(failure_reply("bad \"x\""), R"({"success":false,"error":"bad \"x\""})");
}

// perform_ocr with stand-ins for Tesseract, in a temporary folder of its own.
class PerformOcr : public ::testing::Test {
 protected:
  // The old value is copied into a string because setenv may invalidate the pointer that getenv
  // returned.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old) m_old_tmpdir = old;
    setenv("TMPDIR", m_temp.path().c_str(), 1);
  }
  // A variable that was unset must be unset again, not set to an empty string, which programs can
  // tell apart.
  void TearDown() override {
    if (m_old_tmpdir)
      setenv("TMPDIR", m_old_tmpdir->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // Writes a script with the given shell body and returns an engine that runs it. The counter
  // gives each script its own file name, so a test can make several without overwriting one.
  RecognitionEngine stub(const std::string& body) {
    RecognitionEngine engine;
    engine.program = write_stub(m_stubs, "tesseract-" + std::to_string(m_count++), body);
    return engine;
  }

  // Encodes the image as base64, the form in which the command takes it, and passes no language.
  // The first engine case still expects "-l eng", so English is the default.
  CommandResult recognise(const std::string& image, const RecognitionEngine& engine) {
    return perform_ocr_with({base64_encode(image), std::nullopt}, engine);
  }

  // Files the command left in the temporary folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // The scripts live apart from the temporary folder, otherwise leftovers() would count them as
  // files the command forgot.
  TempFolder m_temp, m_stubs;
  std::optional<std::string> m_old_tmpdir;
  int m_count = 0;
};

TEST_F(PerformOcr, EveryOutcomeOfTheEngineAndNoFileLeftBehind) {
  const std::string tsv_path = std::string(QUILLSPAN_OCR_FIXTURE_DIR) + "/three-lines.tsv";
  const std::string image = k_png_signature + "pixels";
  struct Case {
    const char* name;
    std::string body;
    std::string answer_start;  // the answer's JSON, or the error text, starts so
    bool ok;
  };
  // The first script prints the table only if its first argument is an existing file and the rest
  // are as expected, so a wrong command line shows up as a failure. An image the engine cannot
  // read is a normal answer with success false, whereas other failures are errors of the command.
  // Their text comes from standard error, or from standard output if that is empty, as with
  // "partial". Blank output is an error even though the script exits with 0, but a page row
  // without words is a success with no blocks.
  const Case cases[] = {
      {"recognised lines", "test -f \"$1\" && test \"$2 $3 $4 $5\" = 'stdout -l eng tsv' && cat '" + tsv_path + "'",
       R"({"success":true,"text_blocks":[{"text":"Quarterly report for Harbour Street","confidence":0.96)", true},
      {"unreadable image",
       "echo 'Error in pixReadStream: Unknown format' >&2; echo 'Error during processing.' >&2; exit 1",
       R"({"success":false,"text_blocks":[],"full_text":"","error":"Error in pixReadStream: Unknown format\nError during processing."})",
       true},
      {"engine failure", "echo 'Failed loading language eng' >&2; exit 1", "OCR failed: Failed loading language eng\n",
       false},
      {"failure without standard error", "echo 'partial'; exit 3", "OCR failed: partial", false},
      {"only white space", "printf '  \\n\\t'; echo 'nothing found' >&2", "OCR failed: nothing found\n", false},
      // A page without text: only the page's row, whose empty text ends the output with a tab.
      {"page without text",
       "printf '" + std::string(k_header) + "1\\t1\\t0\\t0\\t0\\t0\\t0\\t0\\t816\\t528\\t-1\\t\\n'",
       R"({"success":true,"text_blocks":[],"full_text":"","error":null})", true},
      {"unreadable output", "echo 'no table here'",
       "Failed to parse OCR result: Tesseract output row 1: missing the column header - Raw: no table here", false},
  };
  for (const auto& c : cases) {
    const auto result = recognise(image, stub(c.body));
    // Either outcome becomes one string, so a case that ends the wrong way still prints what it
    // got.
    const std::string text = result.ok() ? result.value().dump() : result.error();
    EXPECT_EQ(result.ok(), c.ok) << c.name << ": " << text;
    EXPECT_EQ(text.rfind(c.answer_start, 0), 0u) << c.name << ": " << text;
    EXPECT_TRUE(leftovers().empty()) << c.name;
  }
  // A program that cannot be started gets its own message, unlike one that runs and then fails. By
  // then the image may already have been written, so the folder is checked here too.
  RecognitionEngine missing;
  missing.program = m_stubs.file("no-such-tesseract");
  const auto not_started = recognise(image, missing);
  ASSERT_FALSE(not_started.ok());
  EXPECT_EQ(not_started.error(), "Failed to execute OCR: No such file or directory");
  EXPECT_TRUE(leftovers().empty());
}

// A program called "tesseract" planted first in PATH never runs: the
// engine is named by absolute path only, by default Debian's.
TEST_F(PerformOcr, TheEngineIsNeverLookedUpInPath) {
  EXPECT_EQ(RecognitionEngine{}.program, "/usr/bin/tesseract");
  // The planted script creates this file, so its absence afterwards proves that the script never
  // ran.
  const std::string marker = m_stubs.file("planted-ran");
  write_stub(m_stubs, "tesseract", "touch '" + marker + "'");
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  // The old PATH is kept behind the planted folder so that other programs can still be found.
  setenv("PATH", (m_stubs.path() + ":" + saved).c_str(), 1);
  RecognitionEngine bare;
  bare.program = "tesseract";
  const auto result = recognise(k_png_signature + "pixels", bare);
  // This has to be asked while the planted folder is still in PATH; after the restore a false
  // answer would prove nothing.
  const bool available = is_runnable_program(bare.program);
  // Restored before the checks, because a failed ASSERT leaves the test at once.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to execute OCR: the recognition engine is not an absolute path: tesseract");
  EXPECT_FALSE(available) << "a bare name is never taken for the engine";
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(PerformOcr, ARunPastItsTimeLimitIsStoppedAndReportedInTheAnswer) {
  RecognitionEngine slow = stub("sleep 60");
  // The script would run for 60 seconds, so only the limit can end it this soon. Running out of
  // time is reported as an answer with success false, not as an error, and the message states the
  // limit in force.
  slow.time_limit = std::chrono::milliseconds(300);
  const auto result = recognise(k_png_signature + "pixels", slow);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().dump(),
            R"({"success":false,"text_blocks":[],"full_text":"","error":"Text recognition took longer than 300 ms and )"
            R"(was stopped. Try a smaller image or a lower resolution."})");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(PerformOcr, InputThatIsNoImageNeverReachesTheEngine) {
  // Tesseract reads any file that is not an image as a list of image paths.
  const std::string marker = m_stubs.file("ran");
  const auto engine = stub("touch '" + marker + "'");
  // This is valid base64 once encoded, so decoding succeeds and the format check has to stop it.
  // The refusal is an answer with success false, while the undecodable input below is an error.
  const auto list = recognise("/etc/passwd\n", engine);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.value()["success"], false);
  EXPECT_EQ(list.value()["error"].get<std::string>().rfind("The image is not in a format", 0), 0u);
  // The eight letters form two full base64 groups, so only the line break after them can make
  // decoding fail.
  const auto bad = perform_ocr_with({"iVBORw0K\n", "eng"}, engine);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("Failed to decode image: ", 0), 0u) << bad.error();
  // Checked once after both calls, as either of them starting the engine would have left the
  // marker.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(leftovers().empty());
}

// The pause keeps both runs going at the same time. If the calls shared one temporary file name,
// one image would overwrite the other and both could return the same word. In the script, tail
// starts at byte 9, just past the eight signature bytes, and what it reads fills the %s of the
// word row.
TEST_F(PerformOcr, OverlappingCallsEachReadTheirOwnImage) {
  // The stand-in recognises the bytes after the PNG signature as one word.
  const auto engine = stub("sleep 0.3; printf '" + std::string(k_header) +
                           "1\\t1\\t0\\t0\\t0\\t0\\t0\\t0\\t10\\t10\\t-1\\t\\n"
                           "4\\t1\\t1\\t1\\t1\\t0\\t0\\t0\\t10\\t10\\t-1\\t\\n"
                           "5\\t1\\t1\\t1\\t1\\t1\\t0\\t0\\t10\\t10\\t90\\t%s\\n' \"$(tail -c +9 \"$1\")\"");
  // Sized before the threads start, so each writes to its own element and no lock is needed. The
  // index is captured by value because the loop goes on changing i while the threads run.
  std::vector<std::string> texts(2);
  std::vector<std::thread> calls;
  for (int i = 0; i < 2; ++i)
    calls.emplace_back([&, i] {
      const auto result = recognise(k_png_signature + (i == 0 ? "first" : "second"), engine);
      texts[i] = result.ok() ? result.value()["full_text"].get<std::string>() : result.error();
    });
  // Both threads must have ended before the texts are read, and before the folder is checked,
  // since a running call still has its image there.
  for (auto& call : calls) call.join();
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace quillspan::commands::ocr
