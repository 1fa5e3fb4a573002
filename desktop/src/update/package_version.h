// The rules that keep an update from rolling the program back: the version
// that counts is the one inside the signed package, and it must be the one
// offered and newer than every version run or installed before.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/outcome.h"
#include "semantic_version.h"
#include "status.h"

namespace quillspan::update {

struct SignedVersion {
  std::string text;
  SemanticVersion version;
};

// Reads the VERSION file of an unpacked package (one semantic version, an
// optional final line feed). Fails when it is missing, too long or not a
// semantic version.
commands::Outcome<SignedVersion> read_package_version(const std::filesystem::path& folder);

// The trusted comment must read "quillspan <version> <platform>", naming
// the offered version and this platform. Any other comment (minisign's
// default "timestamp:... file:..." among them) says neither, and is refused.
Status check_trusted_comment(std::string_view comment, std::string_view offered_version, std::string_view platform);

struct VersionFloor {
  std::string running;                   // the running program's version
  std::optional<std::string> installed;  // the highest version installed before
};

// The package's signed version must equal the offered one and be greater
// than the running version and than the highest installed before.
Status check_package_version(const SignedVersion& package, std::string_view offered_version, const VersionFloor& floor);

// The highest version this user has installed, kept in the file
// "installed-version" of `data_folder`; nothing when there is none or it
// cannot be read as a version.
std::optional<std::string> read_installed_version(const std::filesystem::path& data_folder);

// Records `version` as installed, unless a higher one is recorded: written
// to a temporary file, synced and renamed over the record.
Status record_installed_version(const std::filesystem::path& data_folder, const std::string& version);

}  // namespace quillspan::update
