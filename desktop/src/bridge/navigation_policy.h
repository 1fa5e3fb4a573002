// Where a window may go: the navigation of a window's frame and the page's
// requests for new windows. Pure functions of the address, so every backend
// judges alike.
#pragma once

#include <string_view>

namespace quillspan::bridge {

// True when `uri` is `origin` itself or a path, query or fragment under it;
// never a longer host name that merely starts like it.
bool is_under_origin(std::string_view uri, std::string_view origin);

enum class NavigationVerdict { allow, download, refuse };

// Decides a navigation of a window's frame to `uri`: the application origin
// `app_origin` (e.g. "quillspan://localhost") and the blank page load,
// blob: and data: addresses become downloads (the page starts its browser
// downloads that way), anything else is refused: it would replace the page
// and lose the user's work.
NavigationVerdict judge_navigation(std::string_view uri, std::string_view app_origin);

enum class NewWindowVerdict {
  external,     // http, https, mailto, tel: the system's handler opens it
  host_window,  // an object URL of the application origin, or a page of it: a host window shows it
  refuse,       // anything else (file:, data:, other schemes, relative junk): nothing opens
};

// Judges `uri` as the new-window request names it.
NewWindowVerdict judge_new_window(std::string_view uri, std::string_view app_origin);

}  // namespace quillspan::bridge
