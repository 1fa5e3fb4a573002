/*
 * Checks judge_new_window as declared in new_window_policy.h, sorting addresses into those for an
 * external program, those for a window of the host, and those refused.
 */
#include <gtest/gtest.h>

#include "bridge/new_window_policy.h"

namespace quillspan::bridge {
namespace {

TEST(NewWindowPolicy, AllowListOfAddresses) {
  constexpr std::string_view origin = "quillspan://localhost";
  const std::pair<const char*, NewWindowVerdict> cases[] = {
      {"https://example.com/contact", NewWindowVerdict::external},
      {"http://example.com", NewWindowVerdict::external},
      {"mailto:help@example.com", NewWindowVerdict::external},
      {"tel:+15555550100", NewWindowVerdict::external},
      {"blob:quillspan://localhost/5f0c-4e1d", NewWindowVerdict::host_window},
      {"quillspan://localhost/index.html", NewWindowVerdict::host_window},
      {"quillspan://localhost", NewWindowVerdict::host_window},
      {"blob:quillspan://localhost.evil/5f0c", NewWindowVerdict::refuse},
      {"blob:https://example.com/5f0c", NewWindowVerdict::refuse},
      {"quillspan://localhostile/x", NewWindowVerdict::refuse},
      {"file:///etc/hostname", NewWindowVerdict::refuse},
      {"data:text/html,<p>x</p>", NewWindowVerdict::refuse},
      {"javascript:alert(1)", NewWindowVerdict::refuse},
      {"ftp://example.com/a", NewWindowVerdict::refuse},
      {"about:blank", NewWindowVerdict::refuse},
      {"", NewWindowVerdict::refuse},
  };
  // The address is printed on failure, and EXPECT lets the remaining rows run.
  for (const auto& [uri, verdict] : cases) EXPECT_EQ(judge_new_window(uri, origin), verdict) << uri;
}

}  // namespace
}  // namespace quillspan::bridge
