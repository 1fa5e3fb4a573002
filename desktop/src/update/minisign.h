// minisign signatures, checked with libsodium: the signature line holds an
// Ed25519 signature over the BLAKE2b-512 digest of the data ("ED"), and the
// global signature covers that signature followed by the trusted comment.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/outcome.h"
#include "status.h"

namespace quillspan::update {

inline constexpr size_t k_minisign_key_id_bytes = 8;
inline constexpr size_t k_ed25519_public_key_bytes = 32;
inline constexpr size_t k_ed25519_signature_bytes = 64;

struct MinisignPublicKey {
  std::array<unsigned char, k_minisign_key_id_bytes> key_id{};
  std::array<unsigned char, k_ed25519_public_key_bytes> key{};
};

struct MinisignSignature {
  std::string algorithm;  // "ED" (prehashed) or "Ed" (legacy)
  std::array<unsigned char, k_minisign_key_id_bytes> key_id{};
  std::array<unsigned char, k_ed25519_signature_bytes> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, k_ed25519_signature_bytes> global_signature{};
};

// Reads the public-key setting: base64 text of the two-line public-key file
// (an untrusted comment line, then the key line: base64 of "Ed", the key id
// and the key). Fails with a text saying what is wrong.
commands::Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view setting);

// Reads a signature as a manifest carries it: base64 text of the four-line
// signature file (untrusted comment, signature line, trusted comment, global
// signature). Fails with a text saying what is wrong.
commands::Outcome<MinisignSignature> parse_minisign_signature(std::string_view base64_text);

// Checks `data` against the signature text `base64_signature` with `key`.
// Fails, with a text saying why, for a signature that cannot be read, a
// legacy or unknown algorithm, another key id, a signature that does not
// match the data, or a trusted comment that its global signature does not
// cover.
Status verify_minisign(std::string_view data, std::string_view base64_signature, const MinisignPublicKey& key);

// The same for the contents of `file`, read in blocks.
Status verify_minisign_file(const std::filesystem::path& file, std::string_view base64_signature,
                            const MinisignPublicKey& key);

}  // namespace quillspan::update
