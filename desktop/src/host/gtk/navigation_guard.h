// Keeps the editor page in its window: a navigation to any address outside
// the application origin (a file dropped outside the page's drop zone, a
// plain link) would replace the page and lose the user's work.
#pragma once

#include <webkit2/webkit2.h>

namespace quillspan::host {

// Connects bridge::judge_navigation to the view's navigation requests. New-window
// requests and responses are left to their own handlers.
void install_navigation_guard(WebKitWebView* view);

}  // namespace quillspan::host
