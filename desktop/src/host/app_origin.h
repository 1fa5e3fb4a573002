// The custom scheme the host serves the embedded front end on.
#pragma once

#include <string_view>

namespace quillspan::host {

inline constexpr std::string_view kAppScheme = "quillspan";
inline constexpr std::string_view kAppOrigin = "quillspan://localhost";

// True when `uri` is the application origin itself or a path under it.
inline bool is_app_origin_uri(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace quillspan::host
