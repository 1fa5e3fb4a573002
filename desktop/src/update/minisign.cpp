/*
 * Parses minisign public keys and signatures and verifies data or a file against them with
 * libsodium. Keys and signatures arrive as base64 of a whole minisign text, whose key and
 * signature lines are base64 again, so parsing decodes twice. Both verify functions share one
 * routine and differ in the callback that computes the BLAKE2b-512 digest. That routine rejects an
 * unusable signature before it asks for the digest, then checks the signature over the digest, and
 * last the global signature over the first signature and the trusted comment.
 */
#include "minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "commands/base64.h"

namespace quillspan::update {
namespace {

using commands::Outcome;

constexpr std::string_view k_untrusted_prefix = "untrusted comment: ";
constexpr std::string_view k_trusted_prefix = "trusted comment: ";
// The two letters that open a signature line tell what was signed: "ED" the BLAKE2b digest of the
// data, "Ed" the data itself. Public keys carry "Ed" in either case, hence the separate constant
// of equal value below.
constexpr std::string_view k_prehashed_algorithm = "ED";
constexpr std::string_view k_legacy_algorithm = "Ed";
constexpr std::string_view k_public_key_algorithm = "Ed";
constexpr size_t k_algorithm_bytes = 2;
constexpr size_t k_digest_bytes = crypto_generichash_BYTES_MAX;  // BLAKE2b-512
constexpr size_t k_read_block_bytes = 256 * 1024;
// With an 8-byte key id, a key line decodes to 2 + 8 + 32 = 42 bytes and a signature line to 2 + 8
// + 64 = 74.
constexpr size_t k_key_line_bytes = k_algorithm_bytes + k_minisign_key_id_bytes + k_ed25519_public_key_bytes;
constexpr size_t k_signature_line_bytes = k_algorithm_bytes + k_minisign_key_id_bytes + k_ed25519_signature_bytes;

static_assert(k_digest_bytes == 64);
static_assert(crypto_sign_PUBLICKEYBYTES == k_ed25519_public_key_bytes);
static_assert(crypto_sign_BYTES == k_ed25519_signature_bytes);

// The lines of `text` without their "\n" or "\r\n" ends; empty lines at the
// end are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\n\nb\n\n" gives "a", ""
  // and "b": the empty line in the middle stays, because the parsers go by line position.
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Steps over the line feed. For a last line without one, start becomes size + 1, which ends
    // the loop as well.
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The array's size sets how many bytes are copied, with no bounds check here; callers compare the
// source's length first.
template <size_t N>
void copy_bytes(std::array<unsigned char, N>& target, std::string_view source, size_t offset) {
  std::memcpy(target.data(), source.data() + offset, N);
}

// minisign shows a key id as the 16 hexadecimal digits of its
// little-endian number.
std::string key_id_text(const std::array<unsigned char, k_minisign_key_id_bytes>& id) {
  std::string text;
  char digits[3];
  // Walks from the last byte to the first: an id stored as EF CD AB 89 67 45 23 01 is shown as
  // 0123456789ABCDEF.
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    text += digits;
  }
  return text;
}

Outcome<std::string> decode(std::string_view text, const char* what) {
  Outcome<std::string> bytes = commands::base64_decode_canonical(text);
  if (!bytes.ok()) return Outcome<std::string>::failure(std::string(what) + " is not valid base64: " + bytes.error());
  return bytes;
}

bool ensure_sodium() {
  // sodium_init answers 0 on the first call, 1 when it is already initialised and -1 on failure,
  // so calling this before each verification is fine.
  return sodium_init() >= 0;
}

}  // namespace

Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view setting) {
  using Result = Outcome<MinisignPublicKey>;
  if (setting.empty()) return Result::failure("No update public key is configured");
  const Outcome<std::string> text = decode(setting, "The update public key");
  if (!text.ok()) return Result::failure(text.error());
  const std::vector<std::string_view> lines = lines_of(text.value());
  // The comment line must be there but its text is ignored; the key comes from the second line
  // alone.
  if (lines.size() != 2 || !lines[0].starts_with(k_untrusted_prefix))
    return Result::failure(
        "The update public key is not a minisign public key: expected a comment line and a key line");
  const Outcome<std::string> line = decode(lines[1], "The update public key's key line");
  if (!line.ok()) return Result::failure(line.error());
  const std::string& bytes = line.value();
  // The exact length is settled before the copies below, which would otherwise read past the end
  // of a short line.
  if (bytes.size() != k_key_line_bytes ||
      std::string_view(bytes).substr(0, k_algorithm_bytes) != k_public_key_algorithm)
    return Result::failure("The update public key is not a minisign Ed25519 public key");
  MinisignPublicKey key;
  copy_bytes(key.key_id, bytes, k_algorithm_bytes);
  // The key follows the algorithm and the key id, so it starts at byte 2 + 8 = 10.
  copy_bytes(key.key, bytes, k_algorithm_bytes + k_minisign_key_id_bytes);
  return Result::success(key);
}

// Checks structure and lengths only. The algorithm letters are stored unjudged, and nothing in the
// result is proven until the verify functions have run.
Outcome<MinisignSignature> parse_minisign_signature(std::string_view base64_text) {
  using Result = Outcome<MinisignSignature>;
  const Outcome<std::string> text = decode(base64_text, "The update signature");
  if (!text.ok()) return Result::failure(text.error());
  const std::vector<std::string_view> lines = lines_of(text.value());
  // The untrusted comment is required but dropped, as neither signature covers it. The trusted one
  // is kept for the global signature check.
  if (lines.size() != 4 || !lines[0].starts_with(k_untrusted_prefix) || !lines[2].starts_with(k_trusted_prefix))
    return Result::failure(
        "The update signature is not a minisign signature: expected an untrusted comment, a signature, a trusted "
        "comment and a global signature");
  const Outcome<std::string> line = decode(lines[1], "The update signature's signature line");
  if (!line.ok()) return Result::failure(line.error());
  const Outcome<std::string> global = decode(lines[3], "The update signature's global signature");
  if (!global.ok()) return Result::failure(global.error());
  // Both lengths must be exact before the fixed-size copies below.
  if (line.value().size() != k_signature_line_bytes || global.value().size() != k_ed25519_signature_bytes)
    return Result::failure("The update signature is not a minisign signature: its signatures have the wrong length");
  MinisignSignature signature;
  signature.algorithm = line.value().substr(0, k_algorithm_bytes);
  copy_bytes(signature.key_id, line.value(), k_algorithm_bytes);
  copy_bytes(signature.signature, line.value(), k_algorithm_bytes + k_minisign_key_id_bytes);
  // The prefix is cut off because the global signature covers the comment's text without it.
  signature.trusted_comment = lines[2].substr(k_trusted_prefix.size());
  copy_bytes(signature.global_signature, global.value(), 0);
  return Result::success(std::move(signature));
}

namespace {

using Digest = std::array<unsigned char, k_digest_bytes>;

// Checks everything but the data: `digest` answers the data's BLAKE2b-512
// digest, or an error text, once the signature is known to be usable.
Status verify_with_digest(std::string_view base64_signature, const MinisignPublicKey& key,
                          const std::function<Outcome<Digest>()>& digest) {
  if (!ensure_sodium()) return Status::failure("The signature checker could not start");
  const Outcome<MinisignSignature> parsed = parse_minisign_signature(base64_signature);
  if (!parsed.ok()) return Status::failure(parsed.error());
  const MinisignSignature& signature = parsed.value();
  if (signature.algorithm == k_legacy_algorithm)
    return Status::failure(
        "The update signature uses the legacy minisign algorithm; only prehashed (ED) signatures are accepted");
  if (signature.algorithm != k_prehashed_algorithm)
    return Status::failure("The update signature uses an unknown algorithm");
  // Comparing ids first gives a wrong key its own message, instead of the general mismatch
  // reported further down.
  if (signature.key_id != key.key_id)
    return Status::failure("The update signature was made with another key (key id " + key_id_text(signature.key_id) +
                           ", expected " + key_id_text(key.key_id) + ")");

  // Computed this late so that a malformed or foreign signature is refused without reading the
  // whole package.
  const Outcome<Digest> computed = digest();
  if (!computed.ok()) return Status::failure(computed.error());
  // libsodium answers 0 for a valid signature. The signed message is the 64-byte digest, not the
  // package itself.
  if (crypto_sign_verify_detached(signature.signature.data(), computed.value().data(), computed.value().size(),
                                  key.key.data()) != 0)
    return Status::failure("The update signature does not match the package");

  // The global signature's message is the 64 raw signature bytes followed by the comment, so a
  // comment of 20 bytes gives 84. The length is passed explicitly because raw bytes may include
  // zeros. This ties the comment to this one signature; without it, the comment could be altered
  // unnoticed.
  std::string covered(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  covered += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(covered.data()), covered.size(),
                                  key.key.data()) != 0)
    return Status::failure("The trusted comment of the update signature does not match its global signature");
  return done();
}

}  // namespace

Status verify_minisign(std::string_view data, std::string_view base64_signature, const MinisignPublicKey& key) {
  // The callback runs before this call returns, so holding just a view of the data is enough.
  return verify_with_digest(base64_signature, key, [data] {
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    return Outcome<Digest>::success(digest);
  });
}

Status verify_minisign_file(const std::filesystem::path& file, std::string_view base64_signature,
                            const MinisignPublicKey& key) {
  return verify_with_digest(base64_signature, key, [&file] {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Outcome<Digest>::failure("Cannot read the downloaded package " + file.string());
    crypto_generichash_state state;
    // Without a key and with the same digest length, hashing in blocks gives the digest that the
    // one-step call above gives for the same bytes.
    crypto_generichash_init(&state, nullptr, 0, k_digest_bytes);
    std::vector<char> block(k_read_block_bytes);
    while (in) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      // The last read usually falls short and sets the stream's fail state, yet its bytes still
      // count: a 600 KiB file arrives as 256, 256 and 88 KiB. A file of exactly 512 KiB ends with
      // a read of 0 bytes.
      const std::streamsize got = in.gcount();
      if (got > 0)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                  static_cast<unsigned long long>(got));
    }
    // The loop ends at the end of the file as well as on a read error; bad() singles out the
    // error, so a partial digest is not passed on.
    if (in.bad()) return Outcome<Digest>::failure("Cannot read the downloaded package " + file.string());
    Digest digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return Outcome<Digest>::success(digest);
  });
}

}  // namespace quillspan::update
