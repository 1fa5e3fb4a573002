/*
 * Ties an unpacked package to the version that was offered and keeps versions moving upwards. The
 * version comes from the package's own version file, the signature's trusted comment is compared
 * word by word, and the parsed version is then held against the running one and the highest one
 * recorded. The record is a small text file in the data folder, which is read back before it is
 * replaced so that it does not go down.
 */
#include "package_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "commands/file_io.h"
#include "install_layout.h"

namespace quillspan::update {
namespace {

namespace fs = std::filesystem;
using commands::Outcome;

constexpr std::string_view k_record_file = "installed-version";
constexpr std::string_view k_comment_product = "quillspan";
constexpr size_t k_version_file_max_bytes = 256;

// Reads at most one byte more than the limit: a result of 257 bytes tells the caller that the file
// is too long, without loading all of it. A file that cannot be opened gives nothing, while an
// empty one gives an empty string.
std::optional<std::string> read_small_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(k_version_file_max_bytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// Takes off one line end at most: "1.2.3\r\n" becomes "1.2.3", but "1.2.3\n\n" keeps a line feed
// and then fails to parse as a version. The result is a view into `text`, which must outlive it.
std::string_view without_line_end(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// Runs of spaces and tabs count as one separator, and those at either end yield no empty word. The
// words are views into `text`.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace

Outcome<SignedVersion> read_package_version(const fs::path& folder) {
  const std::optional<std::string> text = read_small_file(folder / k_version_file);
  if (!text) return Outcome<SignedVersion>::failure("The update package holds no VERSION file");
  const std::string_view version = without_line_end(*text);
  const std::optional<SemanticVersion> parsed = parse_semantic_version(version);
  // The limit is held against the whole text, line end included.
  if (!parsed || text->size() > k_version_file_max_bytes)
    return Outcome<SignedVersion>::failure("The update package's VERSION file does not hold a semantic version");
  return Outcome<SignedVersion>::success({std::string(version), *parsed});
}

Status check_trusted_comment(std::string_view comment, std::string_view offered_version, std::string_view platform) {
  const std::vector<std::string_view> parts = words(comment);
  if (parts.size() != 3 || parts[0] != k_comment_product)
    return Status::failure(
        "The update signature's trusted comment does not name the version and the platform: it "
        "must read \"" +
        std::string(k_comment_product) + " " + std::string(offered_version) + " " + std::string(platform) + "\"");
  // The version is compared as text, so "1.2.0+a" does not match "1.2.0" here, although build
  // metadata is dropped when versions are parsed.
  if (parts[1] != offered_version)
    return Status::failure("The update signature names version " + std::string(parts[1]) +
                           ", not the offered version " + std::string(offered_version));
  if (parts[2] != platform)
    return Status::failure("The update package is signed for the platform " + std::string(parts[2]) + ", not " +
                           std::string(platform));
  return done();
}

Status check_package_version(const SignedVersion& package, std::string_view offered_version,
                             const VersionFloor& floor) {
  const std::optional<SemanticVersion> offered = parse_semantic_version(offered_version);
  // Parsed versions are compared here, not their spelling. An offered version that cannot be
  // parsed is refused as well.
  if (!offered || package.version != *offered)
    return Status::failure("The update package is version " + package.text + ", not the offered version " +
                           std::string(offered_version));
  const std::optional<SemanticVersion> running = parse_semantic_version(floor.running);
  // An equal version is refused too, and a running version that cannot be parsed refuses every
  // package, since there is then nothing to compare with.
  if (!running || package.version <= *running)
    return Status::failure("The update package's version " + package.text + " is not newer than the running version " +
                           floor.running);
  // The recorded version can be above the running one: with 1.4.0 running and 1.6.0 recorded,
  // package 1.5.0 passes the check above and is refused here. Unlike the running version, a record
  // that is missing or does not parse sets no limit.
  if (floor.installed) {
    const std::optional<SemanticVersion> installed = parse_semantic_version(*floor.installed);
    if (installed && package.version <= *installed)
      return Status::failure("The update package's version " + package.text + " is not newer than version " +
                             *floor.installed + ", installed before");
  }
  return done();
}

std::optional<std::string> read_installed_version(const fs::path& data_folder) {
  const std::optional<std::string> text = read_small_file(data_folder / k_record_file);
  if (!text) return std::nullopt;
  const std::string_view version = without_line_end(*text);
  // A damaged record counts as none, so callers may parse a returned text again and rely on
  // getting a version.
  if (!parse_semantic_version(version)) return std::nullopt;
  return std::string(version);
}

Status record_installed_version(const fs::path& data_folder, const std::string& version) {
  const std::optional<SemanticVersion> parsed = parse_semantic_version(version);
  if (!parsed) return Status::failure("Cannot record the installed version: not a semantic version: " + version);
  // An equal or higher record is left as it is and counts as success. The inner parse cannot come
  // back empty, because read_installed_version returns just texts that parse.
  if (const std::optional<std::string> recorded = read_installed_version(data_folder))
    if (*parse_semantic_version(*recorded) >= *parsed) return done();
  std::error_code error;
  fs::create_directories(data_folder, error);
  if (error) return Status::failure("Cannot record the installed version: " + error.message());
  // The line feed added here is taken off again by without_line_end when the record is read.
  if (const std::optional<std::string> failed =
          commands::replace_file_contents((data_folder / k_record_file).string(), version + "\n"))
    return Status::failure("Cannot record the installed version: " + *failed);
  return done();
}

}  // namespace quillspan::update
