// A shared library opened by file name on first use rather than linked, and
// the functions looked up in it. Once opened it stays loaded for the life
// of the process, as a linked library would, so the functions found stay
// valid.
#pragma once

#include <string>

namespace quillspan::system {

class DynamicLibrary {
 public:
  // Opens `soname` with every symbol resolved now and kept local.
  explicit DynamicLibrary(const char* soname);

  bool is_open() const { return handle_ != nullptr; }

  // Sets `function` to the library's `name`, or to nullptr when it has no
  // such function; answers whether it was found.
  template <typename Function>
  bool find(const char* name, Function& function) {
    function = reinterpret_cast<Function>(lookup(name));
    return function != nullptr;
  }

  // The first failure: "cannot load <soname>: <reason>" or "<soname> has no
  // <name>"; empty while everything was found.
  const std::string& error() const { return error_; }

 private:
  void* lookup(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace quillspan::system
