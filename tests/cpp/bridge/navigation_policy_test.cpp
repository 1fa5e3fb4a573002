/*
 * Checks two decisions about an address against the application's origin: whether a window may
 * load it, and what happens when it asks for a new window. Both are tables of address and verdict,
 * and the same address can get different answers from the two functions.
 */
#include <gtest/gtest.h>

#include "bridge/navigation_policy.h"

namespace quillspan::bridge {
namespace {

constexpr std::string_view k_origin = "quillspan://localhost";

// blob: and data: addresses become downloads instead of page loads, and about:blank is allowed
// although it lies outside the origin. Other schemes and hosts in the table are refused.
TEST(NavigationPolicy, OnlyTheApplicationOriginLoadsInAWindow) {
  const std::pair<const char*, NavigationVerdict> cases[] = {
      {"quillspan://localhost/index.html", NavigationVerdict::allow},
      {"quillspan://localhost", NavigationVerdict::allow},
      {"quillspan://localhost/?v=1", NavigationVerdict::allow},
      {"about:blank", NavigationVerdict::allow},
      {"quillspan://localhost.evil/index.html", NavigationVerdict::refuse},
      {"quillspan://localhostx", NavigationVerdict::refuse},
      {"file:///home/user/dropped.pdf", NavigationVerdict::refuse},
      {"https://example.com/", NavigationVerdict::refuse},
      {"javascript:alert(1)", NavigationVerdict::refuse},
      {"blob:quillspan://localhost/0d1e", NavigationVerdict::download},
      {"data:application/pdf;base64,JVBERi0=", NavigationVerdict::download},
  };
  for (const auto& [uri, verdict] : cases) EXPECT_EQ(judge_navigation(uri, k_origin), verdict) << uri;
}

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
  for (const auto& [uri, verdict] : cases) EXPECT_EQ(judge_new_window(uri, origin), verdict) << uri;
}

}  // namespace
}  // namespace quillspan::bridge
