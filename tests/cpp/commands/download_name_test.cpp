/*
 * Checks how a suggested download name becomes a plain file name, and how a free path is then
 * found for it without overwriting. The existence test is passed in, so no real files are
 * involved.
 */
#include <gtest/gtest.h>

#include <set>

#include "commands/download_name.h"

namespace quillspan::commands {
namespace {

// Both slash kinds separate folders, and what follows the last one is kept: "../../.bashrc" gives
// ".bashrc", then loses its leading dot. If nothing is left, as with "dir/", the name is
// "download".
TEST(DownloadName, ReducesToAPlainFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\win.ini", "win.ini"},
      {"a/b\\c.zip", "c.zip"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {"dir/", "download"},
      {"tab\tand\nnewline.txt", "tabandnewline.txt"},
      {" spaced name.csv ", "spaced name.csv"},
      {"caf\xc3\xa9.pdf", "caf\xc3\xa9.pdf"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(plain_download_name(suggested), expected) << suggested;
}

TEST(DownloadName, LongNamesKeepTheirExtensionWithinTheLimit) {
  const std::string name = plain_download_name(std::string(300, 'a') + ".pdf");
  // The input has 304 bytes; the cut falls in the stem, leaving 251 letters and ".pdf".
  EXPECT_EQ(name.size(), 255u);
  EXPECT_TRUE(name.ends_with(".pdf"));
}

TEST(DownloadName, UniquePathCountsUpInsteadOfOverwriting) {
  std::set<std::string> taken{"/d/report.pdf", "/d/report (1).pdf"};
  // Captures the set by reference, so the name inserted further down is seen too.
  const auto exists = [&](const std::string& path) { return taken.count(path) > 0; };
  EXPECT_EQ(unique_path_in("/d", "other.pdf", exists), "/d/other.pdf");
  EXPECT_EQ(unique_path_in("/d", "report.pdf", exists), "/d/report (2).pdf");
  taken.insert("/d/notes");
  EXPECT_EQ(unique_path_in("/d", "notes", exists), "/d/notes (1)");
}

}  // namespace
}  // namespace quillspan::commands
