#pragma once

#include <string>

namespace quillspan::host {

// True when `dri_folder` holds a GPU render node ("renderD*"). Without one,
// WebKit's accelerated compositing falls back to Mesa's software rasteriser,
// which keeps several cores busy for as long as anything on the page
// animates; the window then composites in software without GL instead.
bool has_gpu_render_node(const std::string& dri_folder = "/dev/dri");

}  // namespace quillspan::host
