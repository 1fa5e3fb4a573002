// The view of a window the page opens (the exported PDF it prints, any
// window.open the new-window judge lets through).
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>

namespace quillspan::host {

// The script world in which the host talks to a document window's page:
// that page's own scripts cannot reach what runs there.
inline constexpr const char* k_document_world = "quillspan-document";

// Adds to `content` (the editor window's content manager, which WebKit
// shares with every document window it opens) the document world's start
// script: on a document origin it cuts the page off from its opener, so the
// document's own scripts can neither post to the editor nor navigate it,
// and keeps the opener for the document world alone, as
// `window.__quillspanOpener` there.
void install_document_world(WebKitUserContentManager* content);

// The largest document a document window takes over from its opener.
inline constexpr std::size_t k_document_window_limit = std::size_t(512) << 20;

// WebKit makes such a view a related view of its opener: it shares the
// opener's web process and user content manager, and a document at the
// address it was opened on (an object URL of the editor's page) would share
// the editor's origin too, reaching the editor's host object through
// `opener`. So the view never loads that address: the opener's page fetches
// the bytes (in a script world of the host's, untouched by page scripts),
// the host publishes them on a document origin of their own and the view
// loads them from there. Its navigation is limited to that one address and
// about:blank. Answers the view for the "create" signal's handler to return.
WebKitWebView* create_document_view(WebKitWebView* opener, const std::string& address);

}  // namespace quillspan::host
