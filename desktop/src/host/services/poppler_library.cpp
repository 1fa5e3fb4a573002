/*
 * Opens the poppler-glib shared library at run time and resolves the functions named in load()
 * into a table of pointers. The first call of poppler_library() does the work, and its stored
 * result, success or failure, answers every later call.
 */
#include "poppler_library.h"

#include <dlfcn.h>

namespace quillspan::host::services {
namespace {

// The library's file name as the build linked against it (see CMakeLists.txt).
constexpr const char* k_soname = QUILLSPAN_POPPLER_GLIB_SONAME;

// Keeps an error that is already there, so one missing name is reported however many lookups fail.
template <typename Function> bool find(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function && error.empty()) error = std::string(k_soname) + " has no " + name;
  return function != nullptr;
}

struct Loaded {
  PopplerLibrary functions{};
  std::string error;
  bool ok = false;
};

Loaded load() {
  Loaded loaded;
  // The library stays loaded for the life of the process, as a linked one would.
  void* library = dlopen(k_soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    loaded.error = std::string("cannot load ") + k_soname + (reason ? ": " + std::string(reason) : "");
    return loaded;
  }
  PopplerLibrary& f = loaded.functions;
  std::string& e = loaded.error;
  // Unlike &&, a plain & evaluates both sides, so every pointer is looked up even after a miss;
  // one miss still makes `ok` false.
  loaded.ok = find(library, "poppler_document_new_from_bytes", f.document_new_from_bytes, e) &
              find(library, "poppler_document_get_n_pages", f.document_get_n_pages, e) &
              find(library, "poppler_document_get_page", f.document_get_page, e) &
              find(library, "poppler_page_get_size", f.page_get_size, e) &
              find(library, "poppler_page_render_for_printing", f.page_render_for_printing, e) &
              find(library, "poppler_error_quark", f.error_quark, e);
  return loaded;
}

} // namespace

const PopplerLibrary* poppler_library(std::string* error) {
  // A failed load is kept as well and not tried again. The language runs this initialiser once
  // even when threads arrive together.
  static const Loaded loaded = load();
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace quillspan::host::services
