// Printing the PDF a document window shows. WebKitGTK's own print of its
// PDF viewer prints the viewer's chrome as one page; the document's bytes
// are printed instead, page by page through poppler.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillspan::host::services {

// Starts printing what `view` shows when its main resource is a PDF (by
// type; its "%PDF-" header is checked once the bytes are read) and answers
// true; the system print dialog opens over the view's window, after a
// password dialog for a protected document. When the bytes turn out not to
// be a PDF, `operation` (WebKit's own print of the view) runs instead.
// Answers false, touching nothing, for any other main resource.
bool start_pdf_print(WebKitWebView* view, WebKitPrintOperation* operation);

// Lets the document window `view` be printed from its opener. WebKit
// defers a print called while a document loads until it has loaded, and a
// PDF shown by its built-in viewer never leaves the loading state: neither
// its load event nor a print called in it would ever come. Once the view
// reports the load finished, the document world (which alone keeps the
// opener) posts the opener "quillspan:document-loaded", and the opener's
// message "quillspan:print" asks the host to print the document
// (start_pdf_print, else WebKit's print dialog).
void install_document_print(WebKitWebView* view);

}  // namespace quillspan::host::services
