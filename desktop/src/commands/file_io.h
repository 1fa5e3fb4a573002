// Whole-file reads and durable whole-file writes at real file-system paths
// (byte strings, not necessarily UTF-8): every file the program writes for
// the user goes through replace_file_contents, and every folder it puts in
// place through sync_tree and sync_folder, so that neither a failed write
// nor a power cut right after a success leaves a torn or missing file.
#pragma once

#include <optional>
#include <string>
#include <cstdint>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace quillspan::commands {

// Writes all of `bytes` to `fd`, going on after interruptions and short
// writes. False on a failure, with errno set.
bool write_all(int fd, std::string_view bytes);

// Reads the whole file at `path` into one buffer of its size (one read pass,
// no regrowth). Fails with the system's description of the error (strerror
// text).
Outcome<std::vector<std::uint8_t>> read_whole_file(const std::string& path);

// Makes the file at `path` hold exactly `bytes`, creating it when missing.
// The bytes go to a new file beside the target, which is synced to disk and
// then renamed over it, and the folder is synced so the rename itself lasts;
// a failed write leaves the old file untouched, byte for byte. An
// existing file keeps its permission bits (and its owner where allowed); a
// new one gets 0666 less the umask. When `path` is a symbolic link to an
// existing file, that final target is replaced and the link stays; a link
// that names nothing existing is itself replaced by the file (never is its
// target created elsewhere). Answers nothing on success, else the
// system's description of the error (strerror text).
std::optional<std::string> replace_file_contents(const std::string& path, std::string_view bytes);

// Syncs the folder at `path` itself (its entries: names created, renamed or
// removed in it), so that a rename into it survives a crash. File systems
// that cannot sync a folder (EINVAL) count as done. Answers nothing on
// success, else the system's description of the error.
std::optional<std::string> sync_folder(const std::string& path);

// Syncs every regular file and folder under `path` (links are not
// followed), the folder itself last. Answers nothing on success, else the
// path that failed and the system's description of the error.
std::optional<std::string> sync_tree(const std::string& path);

}  // namespace quillspan::commands
