/*
 * Verifies packages against minisign signatures made by two freshly generated keys, one configured
 * and one foreign. Signatures and public keys are handled as the base64 of a whole minisign text
 * file, whose key and signature lines are base64 again. The helpers unwrap both layers, change one
 * part and wrap it up again, so that each case breaks a single rule and should meet that rule's
 * own message.
 */
#include "update/minisign.h"

#include <functional>

#include "update_test_support.h"

namespace quillspan::update {
namespace {

using commands::base64_decode_canonical;
using commands::base64_encode;
using testing::MinisignKey;
using testing::TempFolder;
using testing::write_file;

// The same offset holds for a decoded public key and a decoded signature line.
constexpr size_t k_key_id_offset = 2;  // after the algorithm bytes

// Rewrites line `index` of the signature text inside `signature` (base64).
std::string edit_line(const std::string& signature, size_t index, const std::function<std::string(std::string)>& edit) {
  std::string text = base64_decode_canonical(signature).value();
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  const size_t end = text.find('\n', start);
  text.replace(start, end - start, edit(text.substr(start, end - start)));
  return base64_encode(text);
}

// Replaces the key id inside a signature line by the one of `pubkey`.
std::string with_key_id_of(const std::string& pubkey, std::string line) {
  const std::string key_text = base64_decode_canonical(pubkey).value();
  // Takes the text between the first and the last line end. For "c\nKEY\n" these are at 1 and 5,
  // so substr(2, 3) gives "KEY".
  const std::string key_line = key_text.substr(key_text.find('\n') + 1, key_text.rfind('\n') - key_text.find('\n') - 1);
  const std::string key_id = base64_decode_canonical(key_line).value().substr(k_key_id_offset, k_minisign_key_id_bytes);
  std::string bytes = base64_decode_canonical(line).value();
  // The id is replaced by one of equal length, so the signature bytes after it keep their place.
  bytes.replace(k_key_id_offset, k_minisign_key_id_bytes, key_id);
  return base64_encode(bytes);
}

class MinisignTest : public ::testing::Test {
 protected:
  // Runs once all members are built, so m_contents is ready although it is declared last.
  void SetUp() override { write_file(m_package, m_contents); }

  TempFolder m_folder;
  MinisignKey m_key{m_folder, "update"};
  MinisignKey m_other{m_folder, "other"};
  std::string m_package = m_folder.file("package.tar.gz");
  // The length is passed explicitly because the zero byte would otherwise end the string.
  std::string m_contents = std::string("package bytes \x00\x01\xff and more", 25);
};

TEST_F(MinisignTest, AcceptsOnlyTheUntouchedPackageSignedByTheConfiguredKey) {
  const auto key = parse_minisign_public_key(m_key.pubkey_setting());
  ASSERT_TRUE(key.ok()) << key.error();
  const std::string good = m_key.sign(m_package);
  std::string tampered = m_contents;
  // Flips the lowest bit of the fourth byte, turning 'k' into 'j' while the length stays the same.
  tampered[3] ^= 0x01;
  const std::string other = m_other.sign(m_package);

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    std::string error;  // empty: accepted
  };
  // The foreign signature appears twice: as made, its key id gives it away; with the configured
  // key's id pasted in, only the signature check itself can refuse it. The changed trusted comment
  // leaves the package signature valid, so the global signature has to catch it. "@" is outside
  // the base64 alphabet, and four of them keep the line's length.
  const Case cases[] = {
      {"good package", m_contents, good, ""},
      {"tampered byte", tampered, good, "The update signature does not match the package"},
      {"other key", m_contents, other, "The update signature was made with another key"},
      {"other key under this key's id", m_contents,
       edit_line(other, 1, [&](std::string line) { return with_key_id_of(m_key.pubkey_setting(), line); }),
       "The update signature does not match the package"},
      {"legacy algorithm", m_contents, m_key.sign(m_package, true),
       "The update signature uses the legacy minisign algorithm; only prehashed (ED) signatures are accepted"},
      {"bad trusted comment", m_contents,
       edit_line(good, 2, [](std::string) { return std::string("trusted comment: timestamp:0\tfile:other"); }),
       "The trusted comment of the update signature does not match its global signature"},
      {"bad base64", m_contents, "bm90IGJhc2U2NA=!", "The update signature is not valid base64"},
      {"bad base64 in the signature line", m_contents,
       edit_line(good, 1, [](std::string line) { return line.substr(0, line.size() - 4) + "@@@@"; }),
       "The update signature's signature line is not valid base64"},
      {"not a minisign text", m_contents, base64_encode("just one line\n"),
       "The update signature is not a minisign signature"},
  };
  for (const Case& c : cases) {
    // Package bytes and signature vary per case; the parsed key is the same throughout.
    const Status status = verify_minisign(c.data, c.signature, key.value());
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << c.name << ": " << status.error();
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_TRUE(status.error().starts_with(c.error)) << c.name << ": " << status.error();
    }
  }
}

TEST_F(MinisignTest, PublicKeySettingMustBeTheBase64OfAMinisignPublicKeyFile) {
  const std::string text = base64_decode_canonical(m_key.pubkey_setting()).value();
  // The decoded key has 2 algorithm bytes, an 8-byte id and a 32-byte key: 42 bytes, or 56 base64
  // characters.
  const std::string key_line = text.substr(text.find('\n') + 1, 56);
  // The bare key line is valid base64 but decodes to raw key bytes, not to a text file. Wrapped
  // again it still lacks the comment line. The last case has both lines, but its key decodes to 10
  // bytes, too few for an Ed25519 key.
  const std::pair<std::string, std::string> cases[] = {
      {"", "No update public key is configured"},
      {"RWQ not base64!", "The update public key is not valid base64"},
      {key_line, "The update public key is not a minisign public key"},
      {base64_encode(key_line + "\n"), "The update public key is not a minisign public key"},
      {base64_encode("untrusted comment: x\n" + base64_encode("Ed12345678")),
       "The update public key is not a minisign Ed25519"},
  };
  for (const auto& [setting, error] : cases) {
    const auto key = parse_minisign_public_key(setting);
    ASSERT_FALSE(key.ok()) << setting;
    EXPECT_TRUE(key.error().starts_with(error)) << setting << ": " << key.error();
  }
  // A public-key file with Windows line ends reads as well.
  std::string crlf = text;
  // With a line end at 5, "\r" goes in at 5, the line end moves to 6 and the search resumes at 7.
  // Resuming any earlier would find the same line end again and never finish.
  for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  EXPECT_TRUE(parse_minisign_public_key(base64_encode(crlf)).ok());
}

}  // namespace
}  // namespace quillspan::update
