// The scripts the host installs in the main window before any page script,
// compiled into the program from the .js files beside this header.
#pragma once

#include <span>
#include <string_view>

namespace quillspan::host {

struct HostScript {
  std::string_view name;  // "core", "clipboard", ...
  std::string_view source;
};

// The scripts in install order: core, clipboard, dialog, fs, process, shell,
// updater.
std::span<const HostScript> host_scripts();

// The text in the core script that the host replaces with the run's invoke key.
inline constexpr std::string_view k_invoke_key_placeholder = "@QUILLSPAN_INVOKE_KEY@";

}  // namespace quillspan::host
