// Helpers of the update tests: shell commands, minisign keys made with
// Debian's `minisign`, and gzip tar packages.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "commands/base64.h"
#include "temp_folder.h"

namespace quillspan::update::testing {

using commands::testing::read_file;
using commands::testing::TempFolder;
using commands::testing::write_file;

// `text` quoted for the shell.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `command` through the shell and answers its exit status.
inline int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when `a` and `b` hold the same tree (`diff -r`).
inline bool same_tree(const std::string& a, const std::string& b) {
  return shell("diff -r " + shell_quoted(a) + " " + shell_quoted(b) + " >/dev/null") == 0;
}

// A minisign key pair without a password, made by `minisign -G` in `folder`.
class MinisignKey {
 public:
  MinisignKey(const TempFolder& folder, const std::string& name)
      : m_public(folder.file(name + ".pub")), m_secret(folder.file(name + ".key")) {
    const int status =
        shell("minisign -G -W -p " + shell_quoted(m_public) + " -s " + shell_quoted(m_secret) + " >/dev/null");
    EXPECT_EQ(status, 0) << "minisign -G failed";
  }

  // The public-key setting: base64 of the public-key file.
  std::string pubkey_setting() const { return commands::base64_encode(read_file(m_public)); }

  // Signs `file` with `minisign -S` (`-l`: the legacy algorithm; `-t`: the
  // trusted comment, when one is given) and answers
  // the signature as a manifest carries it: base64 of the signature file.
  std::string sign(const std::string& file, bool legacy = false, const std::string& trusted_comment = "") const {
    const std::string signature = file + ".minisig";
    const std::string comment = trusted_comment.empty() ? "" : "-t " + shell_quoted(trusted_comment) + " ";
    const int status =
        shell("minisign -S " + std::string(legacy ? "-l " : "") + comment + "-s " + shell_quoted(m_secret) + " -m " +
              shell_quoted(file) + " -x " + shell_quoted(signature) + " >/dev/null");
    EXPECT_EQ(status, 0) << "minisign -S failed";
    return commands::base64_encode(read_file(signature));
  }

 private:
  std::string m_public;
  std::string m_secret;
};

// Packs the contents of `folder` into the gzip tar `package` with `tar`.
inline void pack_folder(const std::string& folder, const std::string& package) {
  ASSERT_EQ(shell("tar -czf " + shell_quoted(package) + " -C " + shell_quoted(folder) + " ."), 0);
}

}  // namespace quillspan::update::testing
