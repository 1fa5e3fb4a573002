/*
 * Unpacks gzip tar packages into an empty folder and checks what arrives there and what is
 * refused. Ordinary packages come from the tar command; entries it would not make itself, such as
 * climbing paths or odd mode bits, come from make_tar. File and folder modes are normalised, links
 * are kept as links, and an entry or link that would leave the folder fails the whole package.
 * Each case gets a fresh target folder, because a refused package may already have written some of
 * its entries.
 */
#include "update/package_unpack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tar_writer.h"
#include "update/package_entries.h"
#include "update_test_support.h"

namespace quillspan::update {
namespace {

namespace fs = std::filesystem;
using testing::directory_entry;
using testing::file_entry;
using testing::hardlink_entry;
using testing::make_tar;
using testing::read_file;
using testing::same_tree;
using testing::shell;
using testing::symlink_entry;
using testing::TarEntry;
using testing::TempFolder;
using testing::write_file;

TEST(PackageUnpack, UnpacksWhatTarPackedWithModesAndLinks) {
  TempFolder folder;
  const std::string source = folder.file("source");
  // The tree has an executable, a relative symbolic link, a hard link across folders and a folder
  // of mode 0700, which the unpacked copy must not keep.
  ASSERT_EQ(shell("mkdir -p " + source + "/bin " + source + "/lib/deep && printf '#!/bin/sh\\n' > " + source +
                  "/bin/tool && chmod 755 " + source + "/bin/tool && echo data > " + source +
                  "/lib/deep/data.txt && ln -s ../bin/tool " + source + "/lib/tool && ln " + source +
                  "/lib/deep/data.txt " + source + "/lib/same.txt && chmod 700 " + source + "/lib/deep"),
            0);
  testing::pack_folder(source, folder.file("package.tar.gz"));
  const std::string target = folder.file("target");
  // The test makes the target folder itself before unpacking into it.
  fs::create_directory(target);

  const Status status = unpack_package(read_file(folder.file("package.tar.gz")), target);
  ASSERT_TRUE(status.ok()) << status.error();
  // lib/deep is 0700 in the source and 0755 in the target, so this comparison does not cover
  // folder modes; they are checked below.
  EXPECT_TRUE(same_tree(source, target));
  // The link's text is compared, not the file it leads to, so a link rewritten to an absolute path
  // would fail.
  EXPECT_EQ(fs::read_symlink(target + "/lib/tool"), "../bin/tool");
  struct stat tool {
  }, deep{}, same{}, data{};
  ASSERT_EQ(stat((target + "/bin/tool").c_str(), &tool), 0);
  ASSERT_EQ(stat((target + "/lib/deep").c_str(), &deep), 0);
  EXPECT_EQ(tool.st_mode & 0777, 0755u);
  EXPECT_EQ(deep.st_mode & 0777, 0755u) << "folders are written 0755 whatever the package says";
  ASSERT_EQ(stat((target + "/lib/same.txt").c_str(), &same), 0);
  ASSERT_EQ(stat((target + "/lib/deep/data.txt").c_str(), &data), 0);
  // Equal contents would also fit two separate files; an equal inode number shows one file with
  // two names.
  EXPECT_EQ(same.st_ino, data.st_ino) << "the hard link stays a hard link";
}

// Whatever bits the package gives its entries, the installed files are
// 0644 or (executable by anyone in the package) 0755 and folders 0755.
TEST(PackageUnpack, WritesOnlyPlainModesWhateverThePackageSays) {
  TempFolder folder;
  struct Case {
    TarEntry entry;
    mode_t installed;
  };
  const auto with_mode = [](TarEntry entry, int mode) {
    entry.mode = mode;
    return entry;
  };
  // One execute bit for anybody is enough for 0755: 0601 & 0111 is 0001, so the file becomes 0755,
  // while 0666 & 0111 is 0, so it becomes 0644. The setuid, setgid and sticky bits are dropped in
  // every case. The folder "sticky" comes before the file inside it.
  const Case cases[] = {
      {with_mode(directory_entry("sticky"), 01777), 0755}, {with_mode(directory_entry("setgid"), 02775), 0755},
      {with_mode(directory_entry("private"), 0700), 0755}, {with_mode(file_entry("setuid"), 04755), 0755},
      {with_mode(file_entry("setgid-file"), 02711), 0755}, {with_mode(file_entry("world-writable"), 0666), 0644},
      {with_mode(file_entry("everything"), 07777), 0755},  {with_mode(file_entry("owner-only"), 0600), 0644},
      {with_mode(file_entry("others-run"), 0601), 0755},   {with_mode(file_entry("sticky/inside"), 01644), 0644},
  };
  std::vector<TarEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  // A hard link to the setuid file, itself packaged with setuid bits.
  entries.push_back(with_mode(hardlink_entry("same", "setuid"), 06755));
  const std::string target = folder.file("target");
  fs::create_directory(target);
  const Status status = unpack_package(make_tar(entries), target);
  ASSERT_TRUE(status.ok()) << status.error();
  for (const Case& c : cases) {
    struct stat info {};
    // lstat looks at the entry itself and would not follow a link put in its place.
    ASSERT_EQ(lstat((target + "/" + c.entry.path).c_str(), &info), 0) << c.entry.path;
    // The mask 07777 takes in the setuid, setgid and sticky bits, which 0777 would hide.
    EXPECT_EQ(info.st_mode & 07777, c.installed) << c.entry.path << " packaged as 0" << std::oct << c.entry.mode;
  }
  // Both names share one inode, so a mode applied for the link would change the file too. The loop
  // above has checked it as "setuid", and this checks it as "same".
  struct stat same {};
  ASSERT_EQ(lstat((target + "/same").c_str(), &same), 0);
  EXPECT_EQ(same.st_mode & 07777, 0755u);
  // 04700 has the owner's execute bit and 0640 has none; a hard link follows the same rule as a
  // file.
  EXPECT_EQ(installed_mode(EntryKind::file, 04700), 0755u);
  EXPECT_EQ(installed_mode(EntryKind::hardlink, 0640), 0644u);
}

TEST(PackageUnpack, RefusesEntriesThatLeaveTheFolderAndWritesNothingOutside) {
  TempFolder folder;
  // The target's sibling: "../escape.txt" seen from the target folder is exactly this path.
  const std::string outside = folder.file("escape.txt");
  // Inside the scratch folder, so that a write to an absolute path could succeed and would be
  // noticed.
  const std::string absolute = folder.file("absolute.txt");
  // A harmless entry leads each package, so the bad one is met after unpacking has begun.
  const TarEntry first = file_entry("ok.txt");
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
    std::string error;
  };
  // Link targets are judged from the folder that holds the link: "../../escape.txt" in "sub/l"
  // climbs one level above the target. "x/../../escape.txt" goes down one and up two, so it also
  // ends outside. The link "l" to "sub" stays inside and is allowed, but a file written through it
  // is not; that refusal comes while writing, hence its different message.
  const Case cases[] = {
      {"dot-dot name", {first, file_entry("../escape.txt")}, "The update package has an entry that leaves its folder"},
      {"dot-dot inside a name",
       {first, file_entry("a/../../escape.txt")},
       "The update package has an entry that leaves"},
      {"absolute name", {first, file_entry(absolute)}, "The update package has an entry with an absolute path"},
      {"absolute link",
       {first, symlink_entry("l", folder.path())},
       "The update package has a link that points outside"},
      {"link to the parent", {first, symlink_entry("l", "..")}, "The update package has a link that points outside"},
      {"link climbing too high",
       {first, directory_entry("sub"), symlink_entry("sub/l", "../../escape.txt")},
       "The update package has a link that points outside"},
      {"link climbing after descending",
       {first, symlink_entry("l", "x/../../escape.txt")},
       "The update package has a link that points outside"},
      {"hard link outside", {first, hardlink_entry("h", "../escape.txt")}, "The update package has a link that points"},
      {"absolute hard link",
       {first, hardlink_entry("h", "/etc/hostname")},
       "The update package has a link that points"},
      {"file through a link",
       {first, directory_entry("sub"), symlink_entry("l", "sub"), file_entry("l/escape.txt")},
       "The update package cannot be unpacked: writing an entry"},
      {"special file", {first, {"pipe", TarEntry::Type::fifo, ""}}, "The update package has an entry of a kind"},
  };
  for (const Case& c : cases) {
    const std::string target = folder.file("target");
    fs::create_directory(target);
    const Status status = unpack_package(make_tar(c.entries), target);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_TRUE(status.error().starts_with(c.error)) << c.name << ": " << status.error();
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(absolute))) << c.name;
    // Where "l/escape.txt" would land if the link to "sub" were followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/sub/escape.txt"))) << c.name;
    // Entries written before the refusal must not carry over into the next case.
    fs::remove_all(target);
  }
}

TEST(PackageUnpack, RefusesWhatIsNotAWholeGzipTarWithEntries) {
  TempFolder folder;
  // make_tar adds no padding after the compressed data, so cutting the bytes in half cuts into the
  // data itself.
  const std::string whole = make_tar({file_entry("a.txt", std::string(4096, 'a')), file_entry("b.txt")});
  // The first two are well-formed archives and still refused: one is not compressed, the other
  // holds nothing to install.
  const std::pair<const char*, std::string> cases[] = {
      {"plain tar", make_tar({file_entry("a.txt")}, false)},
      {"no entries", make_tar({})},
      {"not an archive", "just some text that is no archive at all"},
      {"cut short", whole.substr(0, whole.size() / 2)},
  };
  for (const auto& [name, package] : cases) {
    const std::string target = folder.file("target");
    fs::create_directory(target);
    const Status status = unpack_package(package, target);
    ASSERT_FALSE(status.ok()) << name;
    // The reasons differ, so only the beginning they share is compared.
    EXPECT_TRUE(status.error().starts_with("The update package")) << name << ": " << status.error();
    fs::remove_all(target);
  }
  // The root's own entry ("./" in a tar of a folder's contents) is allowed.
  const std::string target = folder.file("target");
  fs::create_directory(target);
  // "./" names the target folder itself, which exists already, and the "./" before a file name is
  // dropped from its path.
  EXPECT_TRUE(unpack_package(make_tar({directory_entry("./"), file_entry("./a.txt")}), target).ok());
  EXPECT_EQ(read_file(target + "/a.txt"), "data\n");
}

}  // namespace
}  // namespace quillspan::update
