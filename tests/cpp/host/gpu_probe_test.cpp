/*
 * Checks has_gpu_render_node on a temporary folder filled with chosen names, so the results do not
 * depend on the machine's own hardware.
 */
#include "gpu_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillspan::host {
namespace {

namespace fs = std::filesystem;

class GpuProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillspan-dri-XXXXXX").string();
    // A fatal failure in SetUp keeps the test body from running without its folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  // Makes an ordinary one-byte file, not a device, so the probe has to decide by name.
  void touch(const char* name) { std::ofstream(root / name).put('\0'); }
  fs::path root;
};

TEST_F(GpuProbe, FindsARenderNode) {
  touch("card0");
  touch("renderD128");
  EXPECT_TRUE(has_gpu_render_node(root.string()));
}

TEST_F(GpuProbe, APrimaryNodeAloneIsNoRenderNode) {
  // A display-only card (or a virtual one) gives no GL rendering.
  touch("card0");
  touch("by-path");
  EXPECT_FALSE(has_gpu_render_node(root.string()));
}

TEST_F(GpuProbe, AMissingFolderMeansNoGpu) {
  EXPECT_FALSE(has_gpu_render_node((root / "absent").string()));
  // An empty path is answered with false as well, not with an exception.
  EXPECT_FALSE(has_gpu_render_node(""));
}

}  // namespace
}  // namespace quillspan::host
