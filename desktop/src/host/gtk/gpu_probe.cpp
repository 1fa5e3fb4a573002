/*
 * Looks through a device folder for a GPU render node by file name alone, without opening any
 * device.
 */
#include "gpu_probe.h"

#include <filesystem>
#include <system_error>

namespace quillspan::host {

bool has_gpu_render_node(const std::string& dri_folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dri_folder, error);
  // A missing or unreadable folder counts as having no render node.
  if (error) return false;
  for (const auto& entry : entries) {
    // Searching from position 0 only makes this a prefix test: renderD128 matches, card0 does not.
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace quillspan::host
