/*
 * Resolves the poppler-glib functions at run time and keeps the outcome for the rest of the
 * process. The first call of poppler_library runs load, and the result, success or failure, stays
 * in a function-local static, so later calls repeat that answer without another attempt.
 */
#include "poppler_library.h"

#include "system/dynamic_library.h"

namespace quillspan::host::gtk {
namespace {

// The library's file name as the build linked against it (see CMakeLists.txt).
constexpr const char* k_soname = QUILLSPAN_POPPLER_GLIB_SONAME;

struct Loaded {
  PopplerLibrary functions{};
  std::string error;
  bool ok = false;
};

Loaded load() {
  Loaded loaded;
  system::DynamicLibrary library(k_soname);
  PopplerLibrary& f = loaded.functions;
  // The single & does not short-circuit: every lookup runs even after an earlier one has failed.
  loaded.ok = library.find("poppler_document_new_from_bytes", f.document_new_from_bytes) &
              library.find("poppler_document_get_n_pages", f.document_get_n_pages) &
              library.find("poppler_document_get_page", f.document_get_page) &
              library.find("poppler_page_get_size", f.page_get_size) &
              library.find("poppler_page_render_for_printing", f.page_render_for_printing) &
              library.find("poppler_error_quark", f.error_quark);
  if (!loaded.ok) loaded.error = library.error();
  return loaded;
}

}  // namespace

const PopplerLibrary* poppler_library(std::string* error) {
  static const Loaded loaded = load();
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace quillspan::host::gtk
