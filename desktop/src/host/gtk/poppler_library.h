// poppler-glib, loaded the first time a document window prints. Linked in,
// it would bring a dozen libraries (poppler itself, NSS, TIFF, OpenJPEG)
// that the dynamic loader resolves at every start, before the window exists.
#pragma once

#include <poppler.h>

#include <string>

namespace quillspan::host::gtk {

// The poppler-glib functions the document print calls.
struct PopplerLibrary {
  decltype(&::poppler_document_new_from_bytes) document_new_from_bytes;
  decltype(&::poppler_document_get_n_pages) document_get_n_pages;
  decltype(&::poppler_document_get_page) document_get_page;
  decltype(&::poppler_page_get_size) page_get_size;
  decltype(&::poppler_page_render_for_printing) page_render_for_printing;
  decltype(&::poppler_error_quark) error_quark;
};

// Loads poppler-glib once. Answers its functions, or nullptr when the
// library or one of its functions cannot be found; then `error` (when
// given) names what is missing. Main thread only, like the print.
const PopplerLibrary* poppler_library(std::string* error = nullptr);

}  // namespace quillspan::host::gtk
