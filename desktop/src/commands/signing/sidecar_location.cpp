/*
 * Works out the folders that may hold the signing script and checks which one has it. The running
 * program's own folder comes first, and a folder fixed at build time is the fallback when one is
 * given. The lookup takes both folders as arguments, so it does not depend on how they were found.
 */
#include "sidecar_location.h"

#include <system_error>

#include <sys/stat.h>

#include "system/running_program.h"

namespace quillspan::commands::signing {
namespace {

bool regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

const char* const k_sidecar_relative_path = "sidecars/pdf-signer/bundle.js";

Outcome<std::string> application_resource_folder() {
  std::error_code error;
  const std::string program = system::running_program(error).string();
  if (error) return Outcome<std::string>::failure(error.message());
  const auto slash = program.find_last_of('/');
  // For "/opt/app/run" this gives "/opt/app". A program directly under the root has its slash at
  // 0, where the cut would leave an empty string, hence "/".
  return Outcome<std::string>::success(slash == 0 ? "/" : program.substr(0, slash));
}

std::optional<std::string> development_source_folder() {
#ifdef QUILLSPAN_DEVELOPMENT_SOURCE_DIR
  return std::string(QUILLSPAN_DEVELOPMENT_SOURCE_DIR);
#else
  return std::nullopt;
#endif
}

SidecarLookup locate_sidecar(const std::string& resource_folder, const std::optional<std::string>& development_folder) {
  SidecarLookup lookup{false, resource_folder + "/" + k_sidecar_relative_path};
  // Without a development folder the first path stays in the result, so a caller can name it in
  // its error message.
  if (regular_file(lookup.path) || !development_folder) {
    lookup.found = regular_file(lookup.path);
    return lookup;
  }
  lookup.path = *development_folder + "/" + k_sidecar_relative_path;
  lookup.found = regular_file(lookup.path);
  return lookup;
}

}  // namespace quillspan::commands::signing
