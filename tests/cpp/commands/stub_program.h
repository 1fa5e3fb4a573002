// Executable shell scripts standing in for helper programs in tests.
#pragma once

#include <sys/stat.h>

#include <string>

#include "temp_folder.h"

namespace quillspan::commands::testing {

// Writes `body` as an executable /bin/sh script named `name` in `folder`;
// answers its path.
inline std::string write_stub(const TempFolder& folder, const std::string& name, const std::string& body) {
  const std::string path = folder.file(name);
  write_file(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace quillspan::commands::testing
