/*
 * Tests the save and open commands end to end, with a fake in place of the panels and real files
 * in a temporary folder. A test queues the user's choices, calls a command, then checks the JSON
 * answer, the recorded panels and the file contents. Saving asks for a place first and decodes and
 * writes afterwards; opening reads the chosen files and answers with their path, name and bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "commands/base64.h"
#include "commands/file_dialog_commands.h"
#include "fake_file_dialogs.h"
#include "temp_folder.h"

namespace quillspan::commands {
namespace {

using platform::ChosenLocation;
using platform::FileFilter;
using testing::FakeFileDialogs;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A choice with a local path. ChosenLocation{} without one stands for a place that is not a local
// file.
ChosenLocation at(const std::string& path) {
  return ChosenLocation{path};
}

TEST(SaveFileFilter, DerivesTheExtensionFromTheSuggestedName) {
  struct Case {
    std::string suggested;
    std::optional<std::string> filter_name;
    std::optional<std::vector<std::string>> extensions;
    std::string label;
    std::vector<std::string> expected;
  };
  // Without a dot the whole name serves as the extension, so README gives "README", and "name."
  // gives an empty one. A list passed by the caller wins over the name, and an empty list is still
  // a list: it stays empty instead of falling back to "zip".
  const Case cases[] = {
      {"report.pdf", std::nullopt, std::nullopt, "Files", {"pdf"}},
      {"README", std::nullopt, std::nullopt, "Files", {"README"}},
      {"archive.tar.gz", std::nullopt, std::nullopt, "Files", {"gz"}},
      {"name.", std::nullopt, std::nullopt, "Files", {""}},
      {"table.txt", std::nullopt, std::vector<std::string>{"csv"}, "Files", {"csv"}},
      {"pages.zip", "ZIP Files", std::vector<std::string>{"zip", "ZIP"}, "ZIP Files", {"zip", "ZIP"}},
      {"pages.zip", "Everything", std::vector<std::string>{}, "Everything", {}},
  };
  for (const auto& c : cases) {
    const FileFilter filter = save_file_filter(c.suggested, c.filter_name, c.extensions);
    EXPECT_EQ(filter.label, c.label) << c.suggested;
    EXPECT_EQ(filter.extensions, c.expected) << c.suggested;
  }
}

TEST(SaveCommands, WriteTheDecodedBytesAndAnswerInFieldOrder) {
  TempFolder folder;
  FakeFileDialogs dialogs;
  // The explicit length carries the string past its embedded zero, so zero and non-ASCII bytes go
  // through encoding, decoding and writing.
  const std::string bytes("%PDF-1.7\n\0\xff binary", 19);
  dialogs.save_answers.push_back(at(folder.file("out.pdf")));
  const auto result = save_pdf_dialog(dialogs, base64_encode(bytes), "signed.pdf");
  ASSERT_TRUE(result.ok()) << result.error();
  // Comparing the dumped text also fixes the field order, success before path.
  EXPECT_EQ(result.value().dump(), R"({"success":true,"path":")" + folder.file("out.pdf") + R"("})");
  EXPECT_EQ(read_file(folder.file("out.pdf")), bytes);
  // Stops the test before panels[0] is read from an empty vector.
  ASSERT_EQ(dialogs.panels.size(), 1u);
  EXPECT_EQ(dialogs.panels[0].filter.label, "PDF Files");
  EXPECT_EQ(dialogs.panels[0].default_name, "signed.pdf");
}

// The panel's default name is a plain file name: one that walks out of the
// folder shown, or names a folder, is reduced as downloads are; the filter
// still comes from the name as given.
TEST(SaveCommands, SuggestedNamesAreReducedToAPlainFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"../../walked-up.txt", "walked-up.txt"},
      {"/etc/cron.d/job.txt", "job.txt"},
      {"..\\..\\windows.txt", "windows.txt"},
      {"..", "download"},
      {"sub/", "download"},
      {".hidden.csv", "hidden.csv"},
      {"line\nbreak.txt", "linebreak.txt"},
      {"report.final.pdf", "report.final.pdf"},
  };
  // No answers are queued, so the panels count as cancelled and nothing is written; the test looks
  // just at what the panel was offered.
  FakeFileDialogs dialogs;
  for (const auto& [suggested, shown] : cases) {
    const auto result = save_file_dialog(dialogs, "", suggested, std::nullopt, std::nullopt);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(dialogs.panels.back().default_name, shown) << suggested;
    // The expected filter is built from the unreduced name, so a command that reduced the name
    // first could produce a different one.
    EXPECT_EQ(dialogs.panels.back().filter.extensions,
              save_file_filter(suggested, std::nullopt, std::nullopt).extensions)
        << suggested;
  }
  ASSERT_TRUE(save_pdf_dialog(dialogs, "", "../up.pdf").ok());
  EXPECT_EQ(dialogs.panels.back().default_name, "up.pdf");
}

// Bytes sent as bytes are written as they are: no decoding, so text that
// would not decode is no fault here; a cancelled panel still writes nothing.
TEST(SaveCommands, BytesSentAsBytesAreWrittenAsTheyAre) {
  TempFolder folder;
  FakeFileDialogs dialogs;
  // Six bytes with a newline, a zero and 0xff, which the base64 decoder would refuse.
  const std::string text("Zg\n=\0\xff", 6);
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The first call takes the location, the second the cancel.
  dialogs.save_answers.push_back(at(folder.file("out.bin")));
  dialogs.save_answers.push_back(std::nullopt);
  const auto result = save_file_dialog(dialogs, FileData::view_of(bytes), "out.bin", std::nullopt, std::nullopt);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(folder.file("out.bin")), text);
  const auto cancelled = save_file_dialog(dialogs, FileData::view_of(bytes), "other.bin", std::nullopt, std::nullopt);
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(cancelled.value()["success"], false);
  EXPECT_FALSE(std::filesystem::exists(folder.file("other.bin")));
}

TEST(SaveCommands, CancelledPanelAnswersFalseAndWritesNothing) {
  FakeFileDialogs dialogs;
  dialogs.save_answers.push_back(std::nullopt);
  // The data could not be decoded, yet the answer is a plain cancel, so decoding must wait until a
  // place has been chosen.
  const auto result = save_file_dialog(dialogs, "not base64 at all", "a.csv", std::nullopt, std::nullopt);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().dump(), R"({"success":false,"path":""})");
}

// Data is decoded after the panel but before the file is created. In the other order, bad data
// would leave an empty file or wipe an existing one.
TEST(SaveCommands, BadDataFailsAfterThePanelAndCreatesNoFile) {
  TempFolder folder;
  FakeFileDialogs dialogs;
  dialogs.save_answers.push_back(at(folder.file("x.bin")));
  const auto result = save_file_dialog(dialogs, "Zg", "x.bin", std::nullopt, std::nullopt);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to decode base64: invalid length 2 (not a multiple of 4)");
  EXPECT_EQ(dialogs.panels.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder.file("x.bin")));
  // The folder must be wholly empty, so a leftover temporary file would fail here too.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Empty text is valid data for a file of no bytes, and the old contents must be cut off, not just
// overwritten from the start.
TEST(SaveCommands, EmptyDataWritesAnEmptyFileOverTheOldContents) {
  TempFolder folder;
  write_file(folder.file("old.txt"), "old contents that are longer");
  FakeFileDialogs dialogs;
  dialogs.save_answers.push_back(at(folder.file("old.txt")));
  const auto result = save_file_dialog(dialogs, "", "old.txt", std::nullopt, std::nullopt);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(folder.file("old.txt")), "");
}

TEST(SaveCommands, NonLocalLocationIsAnInvalidPathType) {
  FakeFileDialogs dialogs;
  dialogs.save_answers.push_back(ChosenLocation{});
  // "Zg==" decodes well, so the failure can come just from the location.
  const auto result = save_file_dialog(dialogs, "Zg==", "a.txt", std::nullopt, std::nullopt);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Invalid path type");
}

// JSON text must be UTF-8, so the 0xff byte is answered as U+FFFD, the bytes ef bf bd. The file
// itself keeps its raw name, which means the answered path does not name the file on disk.
TEST(SaveCommands, NameThatIsNotUtf8IsWrittenUnderItsOwnBytes) {
  TempFolder folder;
  const std::string raw = folder.file("bad\xff-name.txt");
  FakeFileDialogs dialogs;
  dialogs.save_answers.push_back(at(raw));
  const auto result = save_file_dialog(dialogs, "aGk=", "x.txt", std::nullopt, std::nullopt);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(raw), "hi");
  EXPECT_EQ(result.value()["path"], folder.file("bad\xef\xbf\xbd-name.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.file("bad\xef\xbf\xbd-name.txt")));
}

// A missing parent folder is not created; the system's reason is passed on after the command's own
// prefix.
TEST(SaveCommands, UnwritableLocationFailsWithTheSystemReason) {
  TempFolder folder;
  FakeFileDialogs dialogs;
  dialogs.save_answers.push_back(at(folder.file("missing-folder/a.txt")));
  const auto result = save_file_dialog(dialogs, "aGk=", "a.txt", std::nullopt, std::nullopt);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to write file: No such file or directory");
}

// The file's bytes are answered as a binary value, which the bridge hands on
// as bytes or as base64 text ("iVBORw0KGgo=" here).
TEST(OpenCommands, AnswerPathNameAndTheFilesBytes) {
  TempFolder folder;
  write_file(folder.file("scan.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  FakeFileDialogs dialogs;
  dialogs.open_answers.push_back({at(folder.file("scan.png"))});
  const auto result = open_image_dialog(dialogs);
  ASSERT_TRUE(result.ok()) << result.error();
  // Works on a copy, since data is erased below while the original is still needed for the order
  // checks.
  auto record = result.value();
  EXPECT_EQ(record["data"].get_binary(), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
  // Removed before the dump, because the library would write a binary value as an object of byte
  // numbers.
  record.erase("data");
  EXPECT_EQ(record.dump(), R"({"path":")" + folder.file("scan.png") + R"(","name":"scan.png"})");
  // Path comes first and data last, which the dump without data could not show.
  EXPECT_EQ(result.value().begin().key(), "path");
  EXPECT_EQ((--result.value().end()).key(), "data");
  EXPECT_EQ(dialogs.panels[0].filter.extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp", "bmp"}));
  EXPECT_FALSE(dialogs.panels[0].multiple);
}

// Commands for one file answer null on cancel, while the one for several files answers an empty
// list, so its callers can loop without a null check.
TEST(OpenCommands, CancelAnswersNullOrAnEmptyList) {
  FakeFileDialogs dialogs;
  EXPECT_TRUE(open_pdf_dialog(dialogs).value().is_null());
  EXPECT_TRUE(open_certificate_dialog(dialogs).value().is_null());
  EXPECT_EQ(open_files_dialog(dialogs).value().dump(), "[]");
}

TEST(OpenCommands, ReadFailureAndInvalidPathType) {
  TempFolder folder;
  FakeFileDialogs dialogs;
  // Answers are taken in order: the first call meets a path with no file behind it, the second a
  // choice with no local path.
  dialogs.open_answers.push_back({at(folder.file("gone.pdf"))});
  dialogs.open_answers.push_back({ChosenLocation{}});
  EXPECT_EQ(open_pdf_dialog(dialogs).error(), "Failed to read file: No such file or directory");
  EXPECT_EQ(open_pdf_dialog(dialogs).error(), "Invalid path type");
}

// A choice without a local path is skipped here, though it is an error when one file is opened.
// Three choices give two records, in panel order and not sorted by name.
TEST(OpenCommands, SeveralFilesInPanelOrderSkippingNonLocalOnes) {
  TempFolder folder;
  write_file(folder.file("b.pdf"), "B");
  write_file(folder.file("a.png"), "A");
  FakeFileDialogs dialogs;
  dialogs.open_answers.push_back({at(folder.file("b.pdf")), ChosenLocation{}, at(folder.file("a.png"))});
  const auto result = open_files_dialog(dialogs);
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result.value().size(), 2u);
  EXPECT_EQ(result.value()[0]["name"], "b.pdf");
  EXPECT_EQ(result.value()[1]["data"].get_binary(), std::vector<std::uint8_t>{'A'});
  EXPECT_TRUE(dialogs.panels[0].multiple);
  EXPECT_EQ(dialogs.panels[0].filter.label, "PDF and Images");
}

// b.pdf is missing between two readable files. The result is an error with no partial list, unlike
// the skipping of non-local choices.
TEST(OpenCommands, OneUnreadableFileFailsTheWholeList) {
  TempFolder folder;
  write_file(folder.file("a.pdf"), "A");
  write_file(folder.file("c.pdf"), "C");
  FakeFileDialogs dialogs;
  dialogs.open_answers.push_back({at(folder.file("a.pdf")), at(folder.file("b.pdf")), at(folder.file("c.pdf"))});
  const auto result = open_files_dialog(dialogs);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to read file: No such file or directory");
}

// Each 0xe9 byte is invalid UTF-8 here and becomes one U+FFFD in the answered name. The command
// still succeeds, so the file must have been opened under its raw bytes and the replacement made
// just for the answer.
TEST(OpenCommands, NamesThatAreNotUtf8AreReplacedInTheAnswer) {
  TempFolder folder;
  const std::string raw = folder.file("r\xe9sum\xe9.pdf");
  write_file(raw, "x");
  FakeFileDialogs dialogs;
  dialogs.open_answers.push_back({at(raw)});
  const auto result = open_pdf_dialog(dialogs);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["name"], "r\xef\xbf\xbdsum\xef\xbf\xbd.pdf");
}

}  // namespace
}  // namespace quillspan::commands
