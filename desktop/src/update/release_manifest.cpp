/*
 * Turns the text of an update response into a ReleaseManifest or one failure text. The JSON is
 * parsed first; the fields are then read by helpers that throw ManifestError at the first problem,
 * and parse_release_manifest turns that into a failed outcome, so the exception does not leave it.
 * Values are copied out before the JSON tree itself is moved into the result.
 */
#include "release_manifest.h"

namespace quillspan::update {
namespace {

using commands::Outcome;
using json = nlohmann::ordered_json;

// Thrown while reading; its text is the failure of the whole parse.
struct ManifestError {
  std::string text;
};

// Treats a missing key and a null value alike, returning a null pointer for both. The pointer
// leads into `object` and is good while that stays unchanged.
const json* find(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> optional_text(const json& object, const char* key) {
  const json* value = find(object, key);
  if (!value) return std::nullopt;
  // A value of another type is an error, not a missing field: a `version` of 2 fails with "must be
  // a string, not number".
  if (!value->is_string())
    throw ManifestError{std::string("the `") + key + "` field of the release JSON must be a string, not " +
                        value->type_name()};
  return value->get<std::string>();
}

std::string package_field(const json& object, const char* key) {
  std::optional<std::string> value = optional_text(object, key);
  if (!value) throw ManifestError{std::string("the `") + key + "` field was not set on the updater response"};
  return *value;
}

// The object that holds "url" and "signature" for `platform`.
const json& package_entry(const json& root, std::string_view platform) {
  const json* platforms = find(root, "platforms");
  // The top level serves as the entry just when `platforms` is missing or null. Once there is such
  // an object, a platform absent from it fails, even if the top level has a url.
  if (!platforms) return root;
  if (!platforms->is_object())
    throw ManifestError{std::string("the `platforms` field of the release JSON must be an object, not ") +
                        platforms->type_name()};
  const auto entry = platforms->find(platform);
  if (entry == platforms->end())
    throw ManifestError{"the platform `" + std::string(platform) +
                        "` was not found on the response `platforms` object"};
  // A platform whose value is null is found by the lookup above and so fails here, as a null that
  // is not an object.
  if (!entry->is_object())
    throw ManifestError{"the platform `" + std::string(platform) + "` of the release JSON must be an object, not " +
                        entry->type_name()};
  return *entry;
}

ReleaseManifest read_manifest(json root, std::string_view platform) {
  if (!root.is_object())
    throw ManifestError{std::string("the release JSON must be an object, not ") + root.type_name()};
  ReleaseManifest manifest;
  const std::optional<std::string> version = optional_text(root, "version");
  if (!version) throw ManifestError{"the release JSON has no `version` field"};
  const std::optional<SemanticVersion> parsed = parse_semantic_version(*version);
  if (!parsed) throw ManifestError{"the `version` field of the release JSON is not a semantic version: " + *version};
  manifest.version = *version;
  manifest.parsed_version = *parsed;
  manifest.notes = optional_text(root, "notes");
  manifest.pub_date = optional_text(root, "pub_date");
  // `entry` refers into `root`, or is `root` itself, so both fields must be read before `root` is
  // moved from below.
  const json& entry = package_entry(root, platform);
  manifest.url = package_field(entry, "url");
  manifest.signature = package_field(entry, "signature");
  manifest.raw = std::move(root);
  return manifest;
}

}  // namespace

Outcome<ReleaseManifest> parse_release_manifest(std::string_view body, std::string_view platform) {
  json root;
  try {
    root = json::parse(body);
  } catch (const json::parse_error& error) {
    // Covers malformed JSON; well-formed JSON of the wrong shape, such as an array, gets past this
    // and is refused in read_manifest.
    return Outcome<ReleaseManifest>::failure(error.what());
  }
  try {
    return Outcome<ReleaseManifest>::success(read_manifest(std::move(root), platform));
  } catch (const ManifestError& error) {
    return Outcome<ReleaseManifest>::failure(error.text);
  }
}

}  // namespace quillspan::update
