#include "new_window_policy.h"

#include "access_table.h"

namespace quillspan::bridge {
namespace {

constexpr std::string_view k_blob_scheme = "blob:";

// The origin itself or a path, query or fragment under it; never a longer
// host name that merely starts like it.
bool under_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

NewWindowVerdict judge_new_window(std::string_view uri, std::string_view app_origin) {
  if (is_external_address(uri)) return NewWindowVerdict::external;
  if (uri.starts_with(k_blob_scheme)) {
    // Only object URLs that the application's own pages made.
    return under_origin(uri.substr(k_blob_scheme.size()), app_origin) ? NewWindowVerdict::host_window
                                                                      : NewWindowVerdict::refuse;
  }
  return under_origin(uri, app_origin) ? NewWindowVerdict::host_window : NewWindowVerdict::refuse;
}

}  // namespace quillspan::bridge
