// The release manifest that the update endpoint answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"
#include "semantic_version.h"

namespace quillspan::update {

struct ReleaseManifest {
  std::string version;  // the offered version as written
  SemanticVersion parsed_version;
  std::optional<std::string> notes;     // "notes"
  std::optional<std::string> pub_date;  // "pub_date"
  std::string url;                      // the package's address
  std::string signature;                // base64 of the package's minisign signature
  nlohmann::ordered_json raw;           // the whole manifest as received
};

// Reads the manifest in `body`. "url" and "signature" come from the entry
// `platform` of "platforms" when that key is present, else from the top
// level. "notes", "pub_date" and "platforms" are optional (null counts as
// missing). Fails with the JSON reader's text for text that is not JSON,
// with "the platform `<platform>` was not found on the response `platforms`
// object" for a missing entry, with "the `<key>` field was not set on the
// updater response" for a missing url or signature, and with a text naming
// the key for any other missing or mistyped value.
commands::Outcome<ReleaseManifest> parse_release_manifest(std::string_view body, std::string_view platform);

}  // namespace quillspan::update
