/*
 * Checks how judge_navigation sorts addresses into allow, refuse and download.
 */
#include "navigation_guard.h"

#include <gtest/gtest.h>

#include "app_origin.h"

namespace quillspan::host {
namespace {

TEST(NavigationGuard, OnlyTheApplicationOriginLoadsInAWindow) {
  struct Case {
    const char* uri;
    NavigationVerdict verdict;
  };
  // Two refused hosts merely begin with the application's origin, so a plain prefix comparison
  // would let them in: the origin must be followed by its end or a slash. The blob address
  // contains the origin too, yet its own scheme decides and makes it a download.
  const Case cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(judge_navigation(c.uri), c.verdict) << c.uri;
}

}  // namespace
}  // namespace quillspan::host
