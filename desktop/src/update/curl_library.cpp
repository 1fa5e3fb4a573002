/*
 * Resolves libcurl's functions by name at run time and keeps the outcome, success or failure, for
 * the life of the process, so a load that failed once is not tried again.
 */
#include "curl_library.h"

#include "system/dynamic_library.h"

namespace quillspan::update {
namespace {

// The library's file name as the build linked against it (see CMakeLists.txt).
constexpr const char* k_soname = QUILLSPAN_CURL_SONAME;

struct Loaded {
  CurlLibrary functions{};
  std::string error;
  bool ok = false;
};

Loaded load() {
  Loaded loaded;
  system::DynamicLibrary library(k_soname);
  CurlLibrary& f = loaded.functions;
  // The single & runs each lookup even after one has failed, where && would stop at the first.
  const bool all =
      library.find("curl_global_init", f.global_init) & library.find("curl_easy_init", f.easy_init) &
      library.find("curl_easy_setopt", f.easy_setopt) & library.find("curl_easy_perform", f.easy_perform) &
      library.find("curl_easy_getinfo", f.easy_getinfo) & library.find("curl_easy_cleanup", f.easy_cleanup) &
      library.find("curl_easy_strerror", f.easy_strerror) & library.find("curl_slist_append", f.slist_append) &
      library.find("curl_slist_free_all", f.slist_free_all);
  if (!all) {
    loaded.error = library.error();
    return loaded;
  }
  // The easy functions need this global set-up first; ok stays false until it has succeeded, which
  // keeps the function table from callers.
  if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = std::string(k_soname) + " could not be initialised";
    return loaded;
  }
  loaded.ok = true;
  return loaded;
}

}  // namespace

const CurlLibrary* curl_library(std::string* error) {
  static const Loaded loaded = load();
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace quillspan::update
