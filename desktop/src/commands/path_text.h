// Turning file-system paths (bytes) into the texts the page receives.
#pragma once

#include <string>
#include <string_view>

namespace quillspan::commands {

// `bytes` as UTF-8 text: each maximal invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The last component of a path ("/a/b.pdf" gives "b.pdf"); empty when the
// path has none ("/", "", or one ending in "." or ".."); trailing slashes are
// ignored.
std::string last_path_component(std::string_view path);

}  // namespace quillspan::commands
