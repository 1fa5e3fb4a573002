/*
 * Writes, syncs and reads real files in a temporary folder that each test makes for itself, then
 * checks what is on disk afterwards. The writer and the tree sync return an optional error text,
 * so std::nullopt means success, while the reader returns a result holding either the bytes or an
 * error. The two tests about disk syncs depend on the process-wide list kept by the test program's
 * own fsync, and so clear it just before the call they measure.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "commands/file_io.h"
#include "fsync_log.h"
#include "temp_folder.h"

namespace quillspan::commands {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The mask 07777 drops the file-type bits that st_mode also holds: a regular file of mode 0640
// reports 0100640, which becomes 0640 here. stat follows links, so for a link this is the mode of
// its target.
mode_t mode_of(const std::string& path) {
  struct stat info;
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(ReplaceFileContents, KeepsTheOldFilesPermissions) {
  TempFolder folder;
  const std::string path = folder.file("doc.pdf");
  write_file(path, "old");
  // 0640 differs from the 0644 a new file gets under the common mask 022, so a replacement that
  // took the default mode would be noticed.
  chmod(path.c_str(), 0640);
  ASSERT_EQ(replace_file_contents(path, "new bytes"), std::nullopt);
  EXPECT_EQ(read_file(path), "new bytes");
  EXPECT_EQ(mode_of(path), 0640u);
}

TEST(ReplaceFileContents, NewFileGetsTheUsualMode) {
  TempFolder folder;
  // The expected mode depends on the process's mask, so it is fixed here: 0666 without the bits of
  // 022 gives 0644. umask returns the earlier mask, which is put back because it holds for the
  // whole process.
  const mode_t mask = umask(022);
  ASSERT_EQ(replace_file_contents(folder.file("new.txt"), "x"), std::nullopt);
  umask(mask);
  EXPECT_EQ(mode_of(folder.file("new.txt")), 0644u);
}

TEST(ReplaceFileContents, WritesThroughASymbolicLinkToItsTarget) {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("real"));
  write_file(folder.file("real/target.txt"), "old");
  // A relative link target counts from the folder holding the link, not from the working
  // directory, so the writer has to resolve it that way to find the file.
  std::filesystem::create_symlink("real/target.txt", folder.file("link.txt"));
  ASSERT_EQ(replace_file_contents(folder.file("link.txt"), "through the link"), std::nullopt);
  // Renaming a new file onto the link's own path would turn the link into a regular file and leave
  // the target old; these two checks catch both halves of that.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.txt")));
  EXPECT_EQ(read_file(folder.file("real/target.txt")), "through the link");
}

// A link that names nothing existing is written over, link and all: the
// file it names, in whatever folder, is never created.
TEST(ReplaceFileContents, ALinkToNothingIsReplacedItself) {
  namespace fs = std::filesystem;
  TempFolder folder;
  fs::create_directory(folder.file("shown"));
  fs::create_directory(folder.file("elsewhere"));
  write_file(folder.file("a-file"), "a file, not a folder");
  struct Case {
    const char* why;
    std::string link_target;
  };
  // Each target fails to resolve in its own way. The relative one counts from "shown" and so names
  // elsewhere/relative.txt, and the loop is a link called saved.txt that points at itself.
  const Case cases[] = {
      {"a missing file in another folder", folder.file("elsewhere/created.txt")},
      {"a relative missing file", "../elsewhere/relative.txt"},
      {"a missing folder", folder.file("elsewhere/none/x.txt")},
      {"a path through a file", folder.file("a-file/x.txt")},
      {"a loop", "saved.txt"},
  };
  for (const Case& c : cases) {
    const std::string link = folder.file("shown/saved.txt");
    // The previous round left a regular file under this name, and create_symlink throws when the
    // name is taken. On the first round there is nothing to remove, which is no error.
    fs::remove(link);
    fs::create_symlink(c.link_target, link);
    ASSERT_EQ(replace_file_contents(link, "saved here"), std::nullopt) << c.why;
    EXPECT_FALSE(fs::is_symlink(link)) << c.why;
    EXPECT_EQ(read_file(link), "saved here") << c.why;
    // An iterator over a folder equals the end iterator only when the folder is empty, so this
    // also rules out a temporary file left beside the link's target.
    EXPECT_EQ(fs::directory_iterator(folder.file("elsewhere")), fs::directory_iterator()) << c.why;
    EXPECT_EQ(read_file(folder.file("a-file")), "a file, not a folder") << c.why;
  }
  // A chain of links to an existing file still writes that file.
  write_file(folder.file("elsewhere/real.txt"), "old");
  fs::create_symlink(folder.file("elsewhere/real.txt"), folder.file("shown/first.txt"));
  fs::create_symlink("first.txt", folder.file("shown/second.txt"));
  ASSERT_EQ(replace_file_contents(folder.file("shown/second.txt"), "through two links"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(folder.file("shown/second.txt")));
  EXPECT_EQ(read_file(folder.file("elsewhere/real.txt")), "through two links");
}

TEST(ReplaceFileContents, FailedWriteLeavesTheOldFileWholeAndNoLeftovers) {
  TempFolder folder;
  const std::string path = folder.file("keep.txt");
  const std::string old(4096, 'o');
  write_file(path, old);
  // A file-size limit makes the write itself fail (EFBIG), as a full disk would.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  // Only the soft limit drops, so the process may raise it again afterwards. With 16 bytes
  // allowed, the 1024-byte write cannot finish; SIGXFSZ is ignored above because its default
  // action would end the test program instead of letting the write return an error.
  tight.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &tight);
  const auto error = replace_file_contents(path, std::string(1024, 'n'));
  // The limit covers every file this process writes, so it is lifted before the checks, whose own
  // output might go to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "File too large");
  EXPECT_EQ(read_file(path), old);
  // The one entry is keep.txt itself, so the half-written temporary file is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Durable means the new file's bytes reach the disk before the rename, and
// the folder holding the rename after it: without the folder sync a crash
// can bring back the old file or none at all.
TEST(ReplaceFileContents, SyncsTheFileThenItsFolder) {
  TempFolder folder;
  // The sync record holds paths as the kernel reports them, with links resolved. Without
  // canonical, a temporary folder reached through a link would never match.
  const std::string folder_path = std::filesystem::canonical(folder.path()).string();
  const std::string path = folder_path + "/saved.pdf";
  write_file(path, "old");
  quillspan::testing::clear_synced_paths();
  ASSERT_EQ(replace_file_contents(path, "new bytes"), std::nullopt);
  const auto synced = quillspan::testing::synced_paths();
  ASSERT_EQ(synced.size(), 2u);
  // The file was synced under its temporary name, beside the target.
  EXPECT_TRUE(synced[0].starts_with(folder_path + "/.saved.pdf.")) << synced[0];
  EXPECT_EQ(synced[1], folder_path);
  EXPECT_EQ(read_file(path), "new bytes");
}

TEST(SyncTree, SyncsEveryFileAndFolderWithTheTopFolderLast) {
  TempFolder folder;
  const std::string root = std::filesystem::canonical(folder.path()).string();
  std::filesystem::create_directories(root + "/data/more");
  write_file(root + "/program", "x");
  write_file(root + "/data/more/new.txt", "y");
  // The link leads out of the tree. Neither it nor its target is in the expected list below, so
  // the walk must not follow it.
  std::filesystem::create_symlink("/etc/hostname", root + "/link");
  quillspan::testing::clear_synced_paths();
  ASSERT_EQ(sync_tree(root), std::nullopt);
  auto synced = quillspan::testing::synced_paths();
  ASSERT_FALSE(synced.empty());
  // This has to come before the sort, which loses the order of the syncs. The top folder comes
  // last so that everything beneath it is already on disk.
  EXPECT_EQ(synced.back(), root);
  std::sort(synced.begin(), synced.end());
  // The order among the other entries is left open, but a path synced twice or left out still
  // makes the lists differ.
  EXPECT_EQ(synced, (std::vector<std::string>{root, root + "/data", root + "/data/more", root + "/data/more/new.txt",
                                              root + "/program"}));
}

TEST(SyncTree, MissingFolderIsAnError) {
  TempFolder folder;
  const auto error = sync_tree(folder.file("gone"));
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("gone"), std::string::npos);
}

TEST(ReplaceFileContents, DirectoryIsRefused) {
  TempFolder folder;
  const auto error = replace_file_contents(folder.path(), "x");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Is a directory");
}

TEST(ReadWholeFile, ReadsEveryByte) {
  TempFolder folder;
  // The size is large enough that a reader returning after one small chunk would come back short.
  const std::string bytes(200000, '\x7f');
  write_file(folder.file("big"), bytes);
  const auto result = read_whole_file(folder.file("big"));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(std::string(result.value().begin(), result.value().end()), bytes);

  // A file the system reports no size for is read to its end all the same.
  const auto status = read_whole_file("/proc/self/status");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_NE(std::string(status.value().begin(), status.value().end()).find("Name:"), std::string::npos);
  EXPECT_FALSE(read_whole_file(folder.file("missing")).ok());
}

}  // namespace
}  // namespace quillspan::commands
