// Closing a window through its webview's own close path, so the page's
// before-unload handler can keep unsaved work: the window manager's close
// request becomes webkit_web_view_try_close(), and the window closes only
// when the view answers with its "close" signal. While the page holds
// unsaved work (it says so whenever that changes), a close that the page
// does not answer with its own question soon, because it is busy, gets the
// host's question instead.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace quillspan::host {

// Routes `window`'s close requests (title-bar close, Alt+F4, the window
// manager's delete request) through `view`'s close path; the window is
// destroyed when the view agrees to close.
void install_close_path(GtkWindow* window, WebKitWebView* view);

// Asks the page of `view` whether it may go. When it may, `instead` runs in
// place of destroying the window (a restart closes everything itself), or
// the window is destroyed when `instead` is empty. When the user chooses to
// stay, `stayed` runs and the window and page are left as they were. A
// request made while another is waiting replaces that request's actions
// (an earlier `stayed` still runs, so no caller waits forever). Main
// thread only.
void request_close(WebKitWebView* view, std::function<void()> instead = {}, std::function<void()> stayed = {});

// Told by the before-unload dialog: the user answered `leave` (true) or
// stay (false). Staying ends the waiting close request, if any.
void answer_close_question(WebKitWebView* view, bool leave);

// The before-unload dialog is showing (true) or has been answered (false):
// a repeated close request while it shows is not a hung page, and the
// host's own question is not needed.
void mark_close_question_shown(WebKitWebView* view, bool shown);

// The page of `view` holds unsaved work (true) or none (false). A new page
// starts with none. While it holds some, WebKit's "close" without the
// page's answer (WebKit stops waiting for a busy page after a moment) does
// not close the window; the host asks the user instead.
void set_unsaved_work(WebKitWebView* view, bool unsaved);

}  // namespace quillspan::host
