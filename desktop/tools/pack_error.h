// The one error type of the asset packer: a message that names the file or
// setting at fault, printed as the build error.
#pragma once

#include <stdexcept>
#include <string>

namespace quillspan::packer {

struct PackError : std::runtime_error {
  explicit PackError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quillspan::packer
