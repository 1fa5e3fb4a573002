// The user's base folders by name, from the XDG settings that GLib reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillspan::host::services {

// The folder for `name` ("Home", "Download", "AppData", ...; the names of
// the page's `path.BaseDirectory`), the App* folders being
// `identifier` under the matching user folder; a user folder the settings do
// not name is the usual one under the home folder. Nothing for an unknown
// name.
std::optional<std::string> base_directory(std::string_view name, const std::string& identifier);

}  // namespace quillspan::host::services
