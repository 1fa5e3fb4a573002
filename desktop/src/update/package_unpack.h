// Unpacks an update package, a gzip-compressed tar archive, into a folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "status.h"

namespace quillspan::update {

// Writes the entries of the gzip tar `package` into `folder`, an existing
// empty folder, keeping their times (never their owners or their own
// permission bits: each gets `installed_mode`, 0755 or 0644). Every entry
// is checked first (`check_entry`); links are never written through. Fails, with a text naming the entry or the archive
// reader's reason, for an entry that breaks the rules, an archive that is
// not a gzip tar or is cut short, and a package without any entry; what was
// written by then stays in `folder` for the caller to remove.
Status unpack_package(std::string_view package, const std::filesystem::path& folder);

// The same for the gzip tar in the file `package`.
Status unpack_package_file(const std::filesystem::path& package, const std::filesystem::path& folder);

}  // namespace quillspan::update
