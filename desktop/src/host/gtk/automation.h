// WebDriver support. WebKitWebDriver starts the program with
// WEBKIT_INSPECTOR_SERVER set; only then may a session drive the main view.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace quillspan::host {

// True when the process was started by a WebDriver service.
bool automation_requested();

// Allows automation on `context` and answers each session's request for a
// browsing context with the view that `main_view` returns.
void enable_automation(WebKitWebContext* context, const char* application_name,
                       std::function<WebKitWebView*()> main_view);

}  // namespace quillspan::host
