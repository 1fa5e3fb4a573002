// Whole-file reads and crash-safe whole-file writes at real file-system paths
// (byte strings, not necessarily UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace quillspan::commands {

// Reads the whole file at `path`. Fails with the system's description of the
// error (strerror text).
Outcome<std::string> read_whole_file(const std::string& path);

// Makes the file at `path` hold exactly `bytes`, creating it when missing.
// The bytes go to a new file beside the target, which is flushed and then
// renamed over it, so a failed write leaves the old file untouched. An
// existing file keeps its permission bits (and its owner where allowed); a
// new one gets 0666 less the umask. When `path` is a symbolic link, its final
// target is replaced and the link stays. Answers nothing on success, else the
// system's description of the error (strerror text).
std::optional<std::string> replace_file_contents(const std::string& path, std::string_view bytes);

} // namespace quillspan::commands
