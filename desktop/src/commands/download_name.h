// Where a download that the page starts is saved.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillspan::commands {

// Reduces a page-suggested name to a plain file name: only the part after the
// last "/" or "\", without control characters, leading dots or surrounding
// blanks, at most 255 bytes (the extension kept). Answers "download" when
// nothing is left, so the name can never be a separator, "." or "..".
std::string plain_download_name(std::string_view suggested);

// `folder` + "/" + `name`, or, when `exists` says that path is taken, the
// first free "<stem> (<n>)<extension>" for n = 1, 2, ...
std::string unique_path_in(const std::string& folder, const std::string& name,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace quillspan::commands
