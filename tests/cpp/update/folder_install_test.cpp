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
using testing::shell_quoted;
using testing::read_file;
using testing::same_tree;
using testing::shell;
using testing::TempFolder;

constexpr uid_t k_nobody = 65534;
constexpr const char* k_program = "quillspan";

// A scratch install folder "<root>/app" holding an old program, with a copy
// "<root>/before" to compare against, and a new version's folder and package.
class FolderInstallTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(shell("mkdir -p " + m_app + "/data " + m_new + "/data/more && echo old > " + m_app + "/" + k_program +
                    " && chmod 755 " + m_app + "/" + k_program + " && echo old > " + m_app + "/data/old.txt && printf " +
                    "'#!/bin/sh\\n' > " + m_new + "/" + k_program + " && chmod 755 " + m_new + "/" + k_program +
                    " && echo new > " + m_new + "/data/more/new.txt && chmod 750 " + m_app + " && cp -a " + m_app +
                    " " + m_before),
              0);
    testing::pack_folder(m_new, m_root.file("new.tar.gz"));
    m_package = read_file(m_root.file("new.tar.gz"));
  }

  // The names in the root folder other than the fixtures: what an install
  // left behind.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_root.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "app" && name != "before" && name != "new" && name != "new.tar.gz") names.push_back(name);
    }
    return names;
  }

  TempFolder m_root;
  std::string m_app = m_root.file("app");
  std::string m_before = m_root.file("before");
  std::string m_new = m_root.file("new");
  std::string m_package;
};

TEST_F(FolderInstallTest, ReplacesTheFolderWithThePackageAndKeepsItsPermissions) {
  const Status status = install_package(m_package, m_app, k_program);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(same_tree(m_new, m_app));
  struct stat info {};
  ASSERT_EQ(stat(m_app.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
  EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

// The new version's files are on disk before the swap, and the folder that
// holds the install folder is synced after it, so the swap survives a crash.
TEST_F(FolderInstallTest, SyncsTheNewVersionBeforeTheSwapAndItsParentAfter) {
  const std::string root = fs::canonical(m_root.path()).string();
  quillspan::testing::clear_synced_paths();
  ASSERT_TRUE(install_package(m_package, m_app, k_program).ok());
  const auto synced = quillspan::testing::synced_paths();
  ASSERT_GE(synced.size(), 3u);
  EXPECT_EQ(synced.back(), root);
  const auto unpacked = [&](const std::string& tail) {
    return std::any_of(synced.begin(), synced.end(), [&](const std::string& path) {
      return path.starts_with(root + "/.app.new-") && path.ends_with(tail);
    });
  };
  EXPECT_TRUE(unpacked(std::string("/") + k_program));
  EXPECT_TRUE(unpacked("/data/more/new.txt"));
  EXPECT_TRUE(unpacked("/data/more"));
}

TEST_F(FolderInstallTest, BadPackagesChangeNothing) {
  const std::pair<const char*, std::string> cases[] = {
      {"escaping entry", make_tar({file_entry(k_program), file_entry("../escape.txt")})},
      {"no program", make_tar({file_entry("data/readme.txt")})},
      {"program not executable", make_tar({file_entry(k_program)})},
      {"not an archive", "garbage"},
  };
  for (const auto& [name, package] : cases) {
    const Status status = install_package(package, m_app, k_program);
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_TRUE(same_tree(m_before, m_app)) << name;
    EXPECT_TRUE(leftovers().empty()) << name << ": " << leftovers().front();
  }
  EXPECT_EQ(install_package(make_tar({file_entry("data/readme.txt")}), m_app, k_program).error(),
            "The update package does not hold the program quillspan");
}

TEST_F(FolderInstallTest, AFailedMoveIntoPlaceMovesTheOldVersionBack) {
  struct Case {
    const char* name;
    std::vector<int> failing_calls;  // 1: old aside, 2: new into place, 3: old back
    std::string error;
    bool restored;
  };
  const Case cases[] = {
      {"old folder cannot move", {1}, "Cannot move the installed version aside: Invalid cross-device link", true},
      {"new folder cannot move", {2}, "Cannot move the new version into place: Invalid cross-device link", true},
      {"neither can move back", {2, 3}, "Cannot move the new version into place (Invalid cross-device link) nor the "
                                        "previous version back; it is kept in ", false},
  };
  for (const Case& c : cases) {
    int call = 0;
    const RenameFolder rename = [&](const fs::path& from, const fs::path& to) {
      ++call;
      if (std::find(c.failing_calls.begin(), c.failing_calls.end(), call) != c.failing_calls.end()) {
        errno = EXDEV;
        return -1;
      }
      return rename_folder(from, to);
    };
    const Status status = install_package(m_package, m_app, k_program, rename);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_TRUE(status.error().starts_with(c.error)) << c.name << ": " << status.error();
    if (c.restored) {
      EXPECT_TRUE(same_tree(m_before, m_app)) << c.name;
      EXPECT_TRUE(leftovers().empty()) << c.name << ": " << leftovers().front();
    } else {
      // The old version is kept where the message says, and nothing else.
      const std::string kept = status.error().substr(status.error().rfind(' ') + 1);
      EXPECT_TRUE(same_tree(m_before, kept)) << c.name;
      ASSERT_EQ(leftovers().size(), 1u) << c.name;
      fs::rename(kept, m_app);
    }
  }
}

TEST_F(FolderInstallTest, WithoutWriteRightsItFailsClearlyAndChangesNothing) {
  const std::string expected = "Cannot install the update: no permission to write to " + m_root.path();
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(m_root.path().c_str(), 0555), 0);
    const Status status = install_package(m_package, m_app, k_program);
    chmod(m_root.path().c_str(), 0755);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), expected);
  } else {
    // Root may write anywhere, so the install runs as "nobody", who may read
    // the folders but not write to them.
    ASSERT_EQ(shell("chmod -R a+rX " + shell_quoted(m_root.path())), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (setgid(k_nobody) != 0 || setuid(k_nobody) != 0) _exit(2);
      const Status status = install_package(m_package, m_app, k_program);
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
  EXPECT_EQ(install_package(m_package, m_root.file("absent"), k_program).error(),
            "Cannot install the update: the install folder " + m_root.file("absent") + " does not exist");
}

} // namespace
} // namespace quillspan::update
