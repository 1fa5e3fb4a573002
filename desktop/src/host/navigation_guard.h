// Keeps the editor page in its window: a navigation to any address outside
// the application origin (a file dropped outside the page's drop zone, a
// plain link) would replace the page and lose the user's work.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace quillspan::host {

enum class NavigationVerdict { allow, download, refuse };

// Decides a navigation of a window's frame to `uri`: the application origin
// loads, blob: and data: addresses become downloads (the page starts its
// browser downloads that way), anything else is refused.
NavigationVerdict judge_navigation(std::string_view uri);

// Connects the decision to the view's navigation requests. New-window
// requests and responses are left to their own handlers.
void install_navigation_guard(WebKitWebView* view);

}  // namespace quillspan::host
