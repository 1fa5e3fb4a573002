// The files that make a folder the application's own install folder: the
// only kind of folder an update may replace.
#pragma once

#include <string_view>

namespace quillspan::update {

// Holds the application's identifier ("com.quillspan.app"); written by the
// build and by `cmake --install` beside the program.
inline constexpr std::string_view k_owner_marker_file = "APP_ID";
// Holds the program's version; inside an update package it is covered by the
// package's signature, so it is the version that counts.
inline constexpr std::string_view k_version_file = "VERSION";

}  // namespace quillspan::update
