// Where the signing script is looked for.
#pragma once

#include <optional>
#include <string>

#include "commands/outcome.h"

namespace quillspan::commands::signing {

// The script's path below a folder: "sidecars/pdf-signer/bundle.js".
extern const char* const k_sidecar_relative_path;

// The application's resource folder: the folder of the running program,
// where the build puts the script beside the executable. Fails with the
// system's description of the error.
Outcome<std::string> application_resource_folder();

// The source folder fixed when a development build was configured; nothing
// in release builds, which must never run a script from a path of the
// machine that built them.
std::optional<std::string> development_source_folder();

// The script under `resource_folder`, else (when given) under
// `development_folder`. `found` says whether the file exists; `path` is the
// last path tried either way.
struct SidecarLookup {
  bool found = false;
  std::string path;
};
SidecarLookup locate_sidecar(const std::string& resource_folder, const std::optional<std::string>& development_folder);

}  // namespace quillspan::commands::signing
