// Which addresses the page may open in a new window, and how.
#pragma once

#include <string_view>

namespace quillspan::bridge {

enum class NewWindowVerdict {
  external,     // http, https, mailto, tel: the system's handler opens it
  host_window,  // an object URL of the application origin, or a page of it: a host window shows it
  refuse,       // anything else (file:, data:, other schemes, relative junk): nothing opens
};

// Judges `uri` as the new-window request names it. `app_origin` is the
// application's origin, e.g. "quillspan://localhost".
NewWindowVerdict judge_new_window(std::string_view uri, std::string_view app_origin);

}  // namespace quillspan::bridge
