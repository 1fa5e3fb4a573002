/*
 * Checks strict base64 decoding against a table of exact results and error texts, and encoding
 * against the system's base64 command. The random round trip then feeds encoder output back into
 * the decoder, so the two must agree on padding and alphabet.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "commands/base64.h"
#include "temp_folder.h"

namespace quillspan::commands {
namespace {

// The expected text is a C string, so a row cannot describe decoded bytes that contain a zero.
struct DecodeCase {
  const char* input;
  const char* expected;  // decoded bytes, or the error text
  bool ok;
};

// Length is judged before symbols: "Zm\n9v" is reported as length 5, not as a bad byte at offset
// 2. In "Zh==" the symbol h is 33, binary 100001, and just its top two bits belong to the byte;
// the low four must be zero, as in g, which is 32.
const DecodeCase k_cases[] = {
    DecodeCase{"", "", true}, DecodeCase{"Zg==", "f", true}, DecodeCase{"Zm8=", "fo", true},
    DecodeCase{"Zm9v", "foo", true}, DecodeCase{"+/+/", "\xfb\xff\xbf", true},
    // missing padding
    DecodeCase{"Zg", "invalid length 2 (not a multiple of 4)", false},
    DecodeCase{"Zm9vYg", "invalid length 6 (not a multiple of 4)", false},
    // white space, even where the length still fits
    DecodeCase{"Zm9v\n", "invalid length 5 (not a multiple of 4)", false},
    DecodeCase{"Zm\n9v", "invalid length 5 (not a multiple of 4)", false},
    DecodeCase{"Zm 9vYmF", "invalid symbol byte 0x20 at offset 2", false},
    DecodeCase{"Zg=\n", "misplaced padding at offset 2", false},
    DecodeCase{"Zm9\n", "invalid symbol byte 0x0A at offset 3", false},
    // leftover bits in the last symbol
    DecodeCase{"Zh==", "invalid last symbol 'h' at offset 1 (leftover bits are not zero)", false},
    DecodeCase{"Zm9=", "invalid last symbol '9' at offset 2 (leftover bits are not zero)", false},
    // padding out of place, alphabets that are not standard
    DecodeCase{"Z===", "misplaced padding at offset 1", false},
    DecodeCase{"=Zg=", "misplaced padding at offset 0", false},
    DecodeCase{"Zg==Zg==", "misplaced padding at offset 2", false},
    DecodeCase{"Zm9-", "invalid symbol '-' at offset 3", false},
    DecodeCase{"Zm9_", "invalid symbol '_' at offset 3", false}};

TEST(Base64, DecodesOnlyCanonicalText) {
  for (const DecodeCase& c : k_cases) {
    const auto result = base64_decode_canonical(c.input);
    // ASSERT stops here on a mismatch, so the next line does not read a value or error the result
    // lacks.
    ASSERT_EQ(result.ok(), c.ok) << c.input;
    EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected) << c.input;
  }
}

// The coreutils `base64` command is the independent reference.
std::string system_base64(const std::string& bytes) {
  testing::TempFolder folder;
  // A popen pipe runs one way and this one is read, so the bytes reach the command through a file.
  const std::string input = folder.file("in");
  testing::write_file(input, bytes);
  // -w0 turns off line wrapping and the final newline, either of which would break the comparison.
  FILE* pipe = popen(("base64 -w0 " + input).c_str(), "r");
  std::string out;
  char buffer[4096];
  // Reads until fread returns 0, since 4096 bytes encode to 5464 characters, more than one buffer.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(Base64, EncodingMatchesCoreutilsAndDecodesBack) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Lengths 0 to 5 cover the three remainders of a division by 3, and so no, two and one padding
  // characters.
  for (const size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 255u, 4096u}) {
    std::string bytes(length, '\0');
    for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
    const std::string encoded = base64_encode(bytes);
    EXPECT_EQ(encoded, system_base64(bytes)) << length;
    const auto decoded = base64_decode_canonical(encoded);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), bytes);
  }
}

}  // namespace
}  // namespace quillspan::commands
