#include "sidecar_location.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace quillspan::commands::signing {
namespace {

constexpr const char* k_own_program = "/proc/self/exe";

bool regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

const char* const k_sidecar_relative_path = "sidecars/pdf-signer/bundle.js";

Outcome<std::string> application_resource_folder() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink(k_own_program, buffer.data(), buffer.size() - 1);
  if (n < 0) return Outcome<std::string>::failure(std::strerror(errno));
  const std::string program(buffer.data(), static_cast<std::size_t>(n));
  const auto slash = program.find_last_of('/');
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
  if (regular_file(lookup.path) || !development_folder) {
    lookup.found = regular_file(lookup.path);
    return lookup;
  }
  lookup.path = *development_folder + "/" + k_sidecar_relative_path;
  lookup.found = regular_file(lookup.path);
  return lookup;
}

}  // namespace quillspan::commands::signing
