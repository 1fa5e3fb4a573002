// Semantic versions (major.minor.patch, optional pre-release and build
// metadata) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillspan::update {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release

  // Precedence: the three numbers, then a pre-release before its release,
  // then pre-release identifiers one by one (numeric ones by value and
  // before alphanumeric ones, others in ASCII order, fewer before more).
  // Build metadata takes no part.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// Parses `text` strictly: numbers without leading zeros, identifiers of
// ASCII letters, digits and "-", no surrounding blanks. Nothing when `text`
// is not a semantic version.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace quillspan::update
