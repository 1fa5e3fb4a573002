// The rules an update package's entries must keep so that unpacking writes
// only inside the new folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "commands/outcome.h"
#include "status.h"

namespace quillspan::update {

enum class EntryKind { directory, file, symlink, hardlink, other };

// The entry path `path` relative to the package root, with "." components
// and repeated "/" dropped ("" for the root itself). Fails for an absolute
// path and for a path with a ".." component.
commands::Outcome<std::string> clean_entry_path(std::string_view path);

// Checks one entry whose cleaned path is `path`: only folders, files and
// links may be installed, only a folder may be the root, a hard link's
// `target` must be another entry of the package, and a symbolic link's
// `target` must be relative and stay inside the package: its ".."
// components come first and climb no higher than the link's own folder.
// Fails with a text naming the entry.
Status check_entry(std::string_view path, EntryKind kind, std::string_view target);

// The permission bits an entry is written with, whatever the package says:
// folders 0755, files 0755 when the package marks them executable by anyone
// and 0644 otherwise. No setuid, setgid or sticky bit, and nothing that
// others may write.
mode_t installed_mode(EntryKind kind, mode_t packaged);

}  // namespace quillspan::update
