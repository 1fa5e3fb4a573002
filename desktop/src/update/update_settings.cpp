/*
 * Names the build's platform and works out which folder an install replaces and which program a
 * restart starts.
 */
#include "update_settings.h"

#include <system_error>

#include "system/running_program.h"

namespace quillspan::update {

namespace fs = std::filesystem;
using commands::Outcome;

std::string platform_key() {
  return std::string(k_target) + "-" + std::string(k_arch);
}

Outcome<ProgramLocation> locate_program(const std::string& install_dir_override) {
  std::error_code error;
  const fs::path running = system::running_program(error);
  if (error) return Outcome<ProgramLocation>::failure("Cannot find the running program: " + error.message());
  fs::path folder = running.parent_path();
  if (!install_dir_override.empty()) {
    folder = fs::path(install_dir_override).lexically_normal();
    if (!folder.is_absolute())
      return Outcome<ProgramLocation>::failure("The install folder must be an absolute path: " + install_dir_override);
    // A trailing slash survives normalising: "/opt/app/" has an empty filename, so its parent,
    // "/opt/app", is used and the folder path ends in a name.
    if (folder.filename().empty()) folder = folder.parent_path();
  }
  return Outcome<ProgramLocation>::success({folder, folder / running.filename()});
}

}  // namespace quillspan::update
