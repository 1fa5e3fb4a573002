// The path family: lexical path operations and the user's base folders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host_commands.h"

namespace quillspan::bridge {

// The folder a base-directory name ("Home", "Download", "AppData", ...)
// stands for, or nothing when the name is unknown or the folder is not set.
using BaseDirectoryResolver = std::function<std::optional<std::string>(std::string_view name)>;

// plugin:path|basename {"path", "ext"?}, dirname {"path"}, extname {"path"},
// is_absolute {"path"}, join {"paths"}, normalize {"path"}, resolve
// {"paths"} (against the working folder) and resolve_directory
// {"directory", "path"?}. Each answers a text (is_absolute a boolean) or fails
// with a text naming what the path lacks.
void register_path_commands(HostCommandRegistry& registry, BaseDirectoryResolver base_directory);

}  // namespace quillspan::bridge
