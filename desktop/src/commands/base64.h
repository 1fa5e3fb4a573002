// Standard base64 (A-Z, a-z, 0-9, "+", "/", "=" padding) for file contents
// crossing the command bridge.
#pragma once

#include <string>
#include <string_view>

#include "outcome.h"

namespace quillspan::commands {

// Encodes `bytes`, always padded to a multiple of four characters.
std::string base64_encode(std::string_view bytes);

// Decodes canonical base64 only: the length is a multiple of four, "=" appears
// only as one or two final padding characters, every other character is in
// the alphabet (no white space), and the bits that the padding leaves over in
// the last symbol are zero. Fails with a description of the first fault found
// (its kind and its offset).
Outcome<std::string> base64_decode_canonical(std::string_view text);

}  // namespace quillspan::commands
