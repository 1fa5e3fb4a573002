#pragma once

#include <string>

namespace quillspan::host {

// Makes `path` a folder only its owner can enter (mode 0700): creates it,
// with any missing parents also 0700, or narrows the mode of one that
// exists. The webview's data folder holds the signing key's bytes in its
// IndexedDB files, so no other user may read it. Answers an empty text, or
// the reason it failed (the path is not a folder, or a system error).
std::string make_private_folder(const std::string& path);

}  // namespace quillspan::host
