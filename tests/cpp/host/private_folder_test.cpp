/*
 * Checks that make_private_folder leaves a folder only its owner can enter, whether it was missing
 * or already there. An empty answer means success; otherwise the text is the reason. Every test
 * works below a new temporary root.
 */
#include "private_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace quillspan::host {
namespace {

namespace fs = std::filesystem;

// lstat reports on a link itself instead of its target. The mask drops the file type and keeps the
// permission, set-id and sticky bits.
mode_t mode_of(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillspan-private-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(PrivateFolder, CreatesTheFolderAndItsMissingParentsOwnerOnly) {
  // Two levels are missing, and the parent has to come out as narrow as the folder itself.
  const fs::path folder = root / "share" / "com.quillspan.app";
  EXPECT_EQ(make_private_folder(folder.string()), "");
  EXPECT_EQ(mode_of(folder), 0700);
  EXPECT_EQ(mode_of(root / "share"), 0700);
}

TEST_F(PrivateFolder, NarrowsAnOlderFolderAndKeepsWhatItHolds) {
  const fs::path folder = root / "old";
  fs::create_directory(folder);
  // Set explicitly because the process's umask may already have narrowed the new folder.
  fs::permissions(folder, fs::perms(0755));
  std::ofstream(folder / "keys.sqlite3") << "key bytes";
  EXPECT_EQ(make_private_folder(folder.string()), "");
  EXPECT_EQ(mode_of(folder), 0700);
  std::ifstream kept(folder / "keys.sqlite3");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "key bytes");
}

TEST_F(PrivateFolder, RefusesAFileOrALinkInPlaceOfTheFolder) {
  std::ofstream(root / "file") << "x";
  EXPECT_NE(make_private_folder((root / "file").string()).find("is not a folder"), std::string::npos);
  fs::create_directory(root / "target");
  fs::permissions(root / "target", fs::perms(0755));
  fs::create_directory_symlink(root / "target", root / "link");
  // Following the link would change the permissions of a folder elsewhere, so the target's mode is
  // checked afterwards.
  EXPECT_NE(make_private_folder((root / "link").string()), "");
  EXPECT_EQ(mode_of(root / "target"), 0755) << "the link's target is left alone";
  EXPECT_EQ(make_private_folder(""), "no folder given");
}

}  // namespace
}  // namespace quillspan::host
