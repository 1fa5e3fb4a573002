/*
 * Reads the link with the overload that reports failure through `error` instead of throwing.
 */
#include "running_program.h"

namespace quillspan::system {

std::filesystem::path running_program(std::error_code& error) {
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace quillspan::system
