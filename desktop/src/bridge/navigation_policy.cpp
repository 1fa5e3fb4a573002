/*
 * Judges addresses by comparing prefixes, without parsing them or keeping state. Both judges try
 * their tests in order and end in a refusal, so an address that no test recognises is turned away.
 * They share one origin test, which new windows also apply to what follows the blob scheme.
 */
#include "navigation_policy.h"

#include "access_table.h"

namespace quillspan::bridge {
namespace {

constexpr std::string_view k_blob_scheme = "blob:";

}  // namespace

bool is_under_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

NavigationVerdict judge_navigation(std::string_view uri, std::string_view app_origin) {
  if (is_under_origin(uri, app_origin) || uri == "about:blank") return NavigationVerdict::allow;
  if (uri.starts_with(k_blob_scheme) || uri.starts_with("data:")) return NavigationVerdict::download;
  return NavigationVerdict::refuse;
}

NewWindowVerdict judge_new_window(std::string_view uri, std::string_view app_origin) {
  if (is_external_address(uri)) return NewWindowVerdict::external;
  if (uri.starts_with(k_blob_scheme)) {
    // Only object URLs that the application's own pages made.
    return is_under_origin(uri.substr(k_blob_scheme.size()), app_origin) ? NewWindowVerdict::host_window
                                                                         : NewWindowVerdict::refuse;
  }
  return is_under_origin(uri, app_origin) ? NewWindowVerdict::host_window : NewWindowVerdict::refuse;
}

}  // namespace quillspan::bridge
