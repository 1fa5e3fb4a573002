/*
 * Opens a library at construction and looks up functions on request, keeping failures as text
 * instead of throwing.
 */
#include "system/dynamic_library.h"

#include <dlfcn.h>

namespace quillspan::system {

DynamicLibrary::DynamicLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    error_ = "cannot load " + soname_ + (reason ? ": " + std::string(reason) : "");
  }
}

void* DynamicLibrary::lookup(const char* name) {
  // After a failed open the load error stays in place.
  if (!handle_) return nullptr;
  void* symbol = dlsym(handle_, name);
  // Later misses do not overwrite the first one.
  if (!symbol && error_.empty()) error_ = soname_ + " has no " + name;
  return symbol;
}

}  // namespace quillspan::system
