#include "curl_library.h"

#include <dlfcn.h>

namespace quillspan::update {
namespace {

// The library's file name as the build linked against it (see CMakeLists.txt).
constexpr const char* k_soname = QUILLSPAN_CURL_SONAME;

template <typename Function> bool find(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function && error.empty()) error = std::string(k_soname) + " has no " + name;
  return function != nullptr;
}

struct Loaded {
  CurlLibrary functions{};
  std::string error;
  bool ok = false;
};

Loaded load() {
  Loaded loaded;
  void* library = dlopen(k_soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    loaded.error = std::string("cannot load ") + k_soname + (reason ? ": " + std::string(reason) : "");
    return loaded;
  }
  CurlLibrary& f = loaded.functions;
  std::string& e = loaded.error;
  const bool all = find(library, "curl_global_init", f.global_init, e) & find(library, "curl_easy_init", f.easy_init, e) &
                   find(library, "curl_easy_setopt", f.easy_setopt, e) & find(library, "curl_easy_perform", f.easy_perform, e) &
                   find(library, "curl_easy_getinfo", f.easy_getinfo, e) & find(library, "curl_easy_cleanup", f.easy_cleanup, e) &
                   find(library, "curl_easy_strerror", f.easy_strerror, e) & find(library, "curl_slist_append", f.slist_append, e) &
                   find(library, "curl_slist_free_all", f.slist_free_all, e);
  // The library stays loaded for the life of the process, as a linked one would.
  if (!all) return loaded;
  if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = std::string(k_soname) + " could not be initialised";
    return loaded;
  }
  loaded.ok = true;
  return loaded;
}

} // namespace

const CurlLibrary* curl_library(std::string* error) {
  static const Loaded loaded = load();
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace quillspan::update
