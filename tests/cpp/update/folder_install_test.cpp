/*
 * Installs update packages over a scratch folder and checks both outcomes: the new version fully
 * in place, or the old one untouched with nothing left beside it. An install unpacks into a hidden
 * sibling folder, runs the caller's check, moves the old folder aside, moves the new one in and
 * syncs the parent. Tests step into this path through a replaceable rename function and a package
 * check. Failures are judged by comparing the install folder with a copy made in SetUp and by
 * listing what else lies in the root folder.
 */
#include "update/folder_install.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>

#include "fsync_log.h"
#include "tar_writer.h"
#include "update_test_support.h"

namespace quillspan::update {
namespace {

namespace fs = std::filesystem;
using testing::file_entry;
using testing::make_tar;
using testing::read_file;
using testing::same_tree;
using testing::shell;
using testing::shell_quoted;
using testing::TempFolder;
using testing::write_file;

// Serves as both the user id and the group id of the child process that gives up root.
constexpr uid_t k_nobody = 65534;
constexpr const char* k_program = "quillspan";
constexpr const char* k_identifier = "com.quillspan.app";

// A scratch install folder "<root>/app" holding an old program, with a copy
// "<root>/before" to compare against, and a new version's folder and package.
class FolderInstallTest : public ::testing::Test {
 protected:
  // The old folder gets mode 0750 before it is copied, so the copy has the same mode. That mode
  // differs from the new version's folder, which lets a test tell whose permissions survive an
  // install. Both versions carry an APP_ID marker, without which the installed folder would be
  // refused.
  void SetUp() override {
    ASSERT_EQ(shell("mkdir -p " + m_app + "/data " + m_new + "/data/more && echo old > " + m_app + "/" + k_program +
                    " && chmod 755 " + m_app + "/" + k_program + " && echo old > " + m_app +
                    "/data/old.txt && printf " + "'#!/bin/sh\\n' > " + m_new + "/" + k_program + " && chmod 755 " +
                    m_new + "/" + k_program + " && echo new > " + m_new + "/data/more/new.txt && echo " + k_identifier +
                    " > " + m_app + "/APP_ID && echo " + k_identifier + " > " + m_new + "/APP_ID && chmod 750 " +
                    m_app + " && cp -a " + m_app + " " + m_before),
              0);
    testing::pack_folder(m_new, m_root.file("new.tar.gz"));
    m_package = read_file(m_root.file("new.tar.gz"));
  }

  // Installs the package bytes `package` into `folder` (the scratch install
  // folder by default) through a file outside the root folder.
  Status install(const std::string& package, const RenameFolder& rename = rename_folder, const PackageCheck& check = {},
                 const std::string& folder = "") {
    // Kept out of the root folder so that leftovers() does not count it.
    write_file(m_files.file("package.tar.gz"), package);
    // A default argument cannot name the member m_app, so an empty folder name stands for it here.
    return install_package(m_files.file("package.tar.gz"), {folder.empty() ? m_app : folder, k_program, k_identifier},
                           check, rename);
  }

  // The names in the root folder other than the fixtures: what an install
  // left behind.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    // The iterator also yields names that start with a dot, so a forgotten ".app.new-" folder is
    // found.
    for (const auto& entry : fs::directory_iterator(m_root.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "app" && name != "before" && name != "new" && name != "new.tar.gz") names.push_back(name);
    }
    return names;
  }

  // Declared before the paths below, which are built from it: members are initialised in the order
  // of their declaration.
  TempFolder m_root;
  TempFolder m_files;
  std::string m_app = m_root.file("app");
  std::string m_before = m_root.file("before");
  std::string m_new = m_root.file("new");
  std::string m_package;
};

TEST_F(FolderInstallTest, ReplacesTheFolderWithThePackageAndKeepsItsPermissions) {
  const Status status = install(m_package);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(same_tree(m_new, m_app));
  struct stat info {};
  ASSERT_EQ(stat(m_app.c_str(), &info), 0);
  // 0750 was set on the old folder alone, so it must have been carried over to the new one.
  EXPECT_EQ(info.st_mode & 0777, 0750u);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

// The new version's files are on disk before the swap, and the folder that
// holds the install folder is synced after it, so the swap survives a crash.
TEST_F(FolderInstallTest, SyncsTheNewVersionBeforeTheSwapAndItsParentAfter) {
  // Synced paths are compared as text, so symbolic links in the temporary path are resolved first.
  const std::string root = fs::canonical(m_root.path()).string();
  // Drops what earlier work in this process has logged, leaving the syncs of this install alone.
  quillspan::testing::clear_synced_paths();
  ASSERT_TRUE(install(m_package).ok());
  const auto synced = quillspan::testing::synced_paths();
  ASSERT_GE(synced.size(), 3u);
  // Being the last sync of all is what places the parent's sync after those of the new files.
  EXPECT_EQ(synced.back(), root);
  const auto unpacked = [&](const std::string& tail) {
    return std::any_of(synced.begin(), synced.end(), [&](const std::string& path) {
      // The files were synced under their temporary name, beside the install folder. What follows
      // ".new-" is left open.
      return path.starts_with(root + "/.app.new-") && path.ends_with(tail);
    });
  };
  EXPECT_TRUE(unpacked(std::string("/") + k_program));
  EXPECT_TRUE(unpacked("/data/more/new.txt"));
  // A folder needs its own sync, since syncing a file does not make its name in the folder
  // durable.
  EXPECT_TRUE(unpacked("/data/more"));
}

TEST_F(FolderInstallTest, BadPackagesChangeNothing) {
  // The four packages fail at different points: on an entry's path, on the missing program, on its
  // mode (file_entry gives 0644, which nobody can execute) and on the archive format. They run
  // against the same folder, so each must leave it intact for the next.
  const std::pair<const char*, std::string> cases[] = {
      {"escaping entry", make_tar({file_entry(k_program), file_entry("../escape.txt")})},
      {"no program", make_tar({file_entry("data/readme.txt")})},
      {"program not executable", make_tar({file_entry(k_program)})},
      {"not an archive", "garbage"},
  };
  for (const auto& [name, package] : cases) {
    const Status status = install(package);
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_TRUE(same_tree(m_before, m_app)) << name;
    EXPECT_TRUE(leftovers().empty()) << name << ": " << leftovers().front();
  }
  EXPECT_EQ(install(make_tar({file_entry("data/readme.txt")})).error(),
            "The update package does not hold the program quillspan");
}

TEST_F(FolderInstallTest, AFailedMoveIntoPlaceMovesTheOldVersionBack) {
  // Says which of the up to three renames of one install fail. With {1} the old folder never
  // moved. With {2} the third call moves it back. With {2, 3} the old version stays under its
  // temporary name and the install folder is missing.
  struct Case {
    const char* name;
    std::vector<int> failing_calls;  // 1: old aside, 2: new into place, 3: old back
    std::string error;
    bool restored;
  };
  const Case cases[] = {
      {"old folder cannot move", {1}, "Cannot move the installed version aside: Invalid cross-device link", true},
      {"new folder cannot move", {2}, "Cannot move the new version into place: Invalid cross-device link", true},
      {"neither can move back",
       {2, 3},
       "Cannot move the new version into place (Invalid cross-device link) nor the "
       "previous version back; it is kept in ",
       false},
  };
  for (const Case& c : cases) {
    int call = 0;
    const RenameFolder rename = [&](const fs::path& from, const fs::path& to) {
      ++call;
      if (std::find(c.failing_calls.begin(), c.failing_calls.end(), call) != c.failing_calls.end()) {
        // Fails as rename(2) would; the text for EXDEV is what the expected messages end in or
        // contain.
        errno = EXDEV;
        return -1;
      }
      return rename_folder(from, to);
    };
    const Status status = install(m_package, rename);
    ASSERT_FALSE(status.ok()) << c.name;
    // Only the start is compared, because the last message goes on with a path that is not known
    // beforehand.
    EXPECT_TRUE(status.error().starts_with(c.error)) << c.name << ": " << status.error();
    if (c.restored) {
      EXPECT_TRUE(same_tree(m_before, m_app)) << c.name;
      EXPECT_TRUE(leftovers().empty()) << c.name << ": " << leftovers().front();
    } else {
      // The old version is kept where the message says, and nothing else.
      const std::string kept = status.error().substr(status.error().rfind(' ') + 1);
      EXPECT_TRUE(same_tree(m_before, kept)) << c.name;
      // The one leftover is the old version, so the unpacked new version was removed even though
      // both moves failed.
      ASSERT_EQ(leftovers().size(), 1u) << c.name;
      // Returns the old version to its usual place, which the failed install left empty.
      fs::rename(kept, m_app);
    }
  }
}

TEST_F(FolderInstallTest, WithoutWriteRightsItFailsClearlyAndChangesNothing) {
  const std::string expected = "Cannot install the update: no permission to write to " + m_root.path() +
                               "; update with the rights of the folder's owner";
  if (geteuid() != 0) {
    // Creating or renaming an entry needs write permission on the folder that holds it, so taking
    // it from the root folder is enough.
    ASSERT_EQ(chmod(m_root.path().c_str(), 0555), 0);
    const Status status = install(m_package);
    // Restored before the assertions, which may leave the test early, so that the scratch folder
    // can still be removed.
    chmod(m_root.path().c_str(), 0755);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), expected);
  } else {
    // Root may write anywhere, so the install runs as "nobody", who may read
    // the folders but not write to them.
    const std::string package = m_files.file("package.tar.gz");
    write_file(package, m_package);
    // Capital X adds the execute bit to folders and to files that already have one, which lets
    // others enter the 0750 folder. The installed folder and its copy both lie under the root
    // folder, so they change alike and stay comparable.
    ASSERT_EQ(shell("chmod -R a+rX " + shell_quoted(m_root.path()) + " " + shell_quoted(m_files.path())), 0);
    // Giving up root cannot be undone, so a child process does it and the test itself keeps its
    // rights.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // The group goes first: after setuid the process would no longer be allowed to change it.
      if (setgid(k_nobody) != 0 || setuid(k_nobody) != 0) _exit(2);
      const Status status = install_package(package, {m_app, k_program, k_identifier}, {});
      // A failed expectation in the child would not reach the parent's test result, so the exit
      // status carries it: 0 as expected, 1 another outcome, 2 rights not dropped. _exit skips the
      // exit handlers inherited from the test program.
      _exit(!status.ok() && status.error() == expected ? 0 : 1);
    }
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0) << "the install as nobody did not fail with: " << expected;
  }
  EXPECT_TRUE(same_tree(m_before, m_app));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(FolderInstallTest, AMissingInstallFolderIsReported) {
  EXPECT_EQ(install(m_package, rename_folder, {}, m_root.file("absent")).error(),
            "Cannot install the update: the install folder " + m_root.file("absent") + " does not exist");
}

TEST_F(FolderInstallTest, OnlyAFolderMarkedAsTheApplicationsOwnIsReplaced) {
  // A program copied beside other files: the folder is not the program's.
  const std::string loose = m_root.file("loose");
  // The loose folder holds the right program name but no APP_ID, so the name alone must not be
  // enough.
  ASSERT_EQ(shell("mkdir " + loose + " && cp " + m_app + "/" + k_program + " " + loose + " && echo x > " + loose +
                  "/my-other-tool && echo notes > " + loose + "/notes.txt && cp -a " + loose + " " +
                  m_files.file("loose-before")),
            0);
  const std::string refused = install(m_package, rename_folder, {}, loose).error();
  EXPECT_TRUE(
      refused.starts_with("Cannot install the update: " + loose + " is not an install folder of " + k_identifier))
      << refused;
  EXPECT_TRUE(same_tree(m_files.file("loose-before"), loose));

  // A marker naming another application is no marker of ours.
  write_file(loose + "/APP_ID", "org.example.other\n");
  EXPECT_FALSE(install(m_package, rename_folder, {}, loose).ok());
  // The copy made earlier lacks the APP_ID written since, so the files are looked up one by one
  // instead of comparing trees.
  EXPECT_TRUE(fs::exists(loose + "/my-other-tool") && fs::exists(loose + "/notes.txt"));
}

TEST_F(FolderInstallTest, TheNewFolderCarriesTheMarkerAndAForeignPackageIsRefused) {
  ASSERT_EQ(shell("rm " + m_new + "/APP_ID"), 0);
  testing::pack_folder(m_new, m_files.file("unmarked.tar.gz"));
  ASSERT_TRUE(install(read_file(m_files.file("unmarked.tar.gz"))).ok());
  // The package had no marker, so the install wrote it, in the form that echo gave the fixtures:
  // the identifier and a line end.
  EXPECT_EQ(read_file(m_app + "/APP_ID"), std::string(k_identifier) + "\n");

  write_file(m_new + "/APP_ID", "org.example.other\n");
  testing::pack_folder(m_new, m_files.file("foreign.tar.gz"));
  // The first install replaced the old version, so the copy to compare against is made anew.
  ASSERT_EQ(shell("rm -rf " + m_before + " && cp -a " + m_app + " " + m_before), 0);
  EXPECT_EQ(install(read_file(m_files.file("foreign.tar.gz"))).error(),
            "The update package is for another application (org.example.other)");
  EXPECT_TRUE(same_tree(m_before, m_app));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(FolderInstallTest, APackageCheckThatFailsChangesNothing) {
  fs::path seen;
  const Status status = install(m_package, rename_folder, [&](const fs::path& unpacked) {
    seen = unpacked;
    // The check sees the complete new version while the old one is still in place.
    EXPECT_TRUE(fs::exists(unpacked / "data/more/new.txt"));
    return Status::failure("refused by the check");
  });
  // The check's own message is passed on unchanged.
  EXPECT_EQ(status.error(), "refused by the check");
  EXPECT_FALSE(seen.empty());
  EXPECT_TRUE(same_tree(m_before, m_app));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace quillspan::update
