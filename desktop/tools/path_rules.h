// Which staged file names the packer accepts as served paths.
//
// The page and the pdf.js resources request files by their plain names, and
// WebKit hands the scheme handler the URL as the page wrote it. A name that
// would need percent-encoding in a URL would be stored under one spelling and
// requested under another (encoded or not), so it can never be served
// reliably: the packer refuses it at build time instead.
//
// Accepted, conservatively: the unreserved characters of RFC 3986 (A-Z a-z
// 0-9 - . _ ~) and the sub-delimiters "@" "+" "," "=" that stay unescaped in a
// path and mean nothing special there, to browsers or to CSS url(), HTML
// attributes and shells ("128x128@2x.png" passes). Refused: everything else
// (space, non-ASCII, "%", "#", "?", ":", ";", "!", "$", "&", "'", "(", ")",
// "*", "\"", "\\", ...), and the segments "." and ".." that URL normalisation
// would remove.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillspan::packer {

inline constexpr std::string_view kAllowedPunctuation = "-._~@+,=";

bool is_url_safe_name_char(char c);

// Why `relative_path` ("/"-separated, no leading "/") cannot be a served path
// as it stands, or none when it can.
std::optional<std::string> served_path_problem(std::string_view relative_path);

}  // namespace quillspan::packer
