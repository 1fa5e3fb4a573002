/*
 * Checks that the application context is built from data compiled into the program, that a version
 * text of any other shape than three numbers throws, and that a context built on its own thread
 * comes back as either a context or an error. The tests share no state.
 */
#include "app_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "asset_store.h"
#include "context_thread.h"

namespace quillspan::shell {
namespace {

TEST(AppContext, IsBuiltFromTheDataInsideTheProgram) {
  AppContext context = generate_application_context();
  EXPECT_EQ(context.package.name, "Quillspan");
  EXPECT_EQ(context.package.major, 1u);
  EXPECT_EQ(context.package.minor, 0u);
  EXPECT_EQ(context.package.patch, 19u);
  EXPECT_EQ(context.icon.width, 32);
  EXPECT_EQ(context.icon.height, 32);
  // 32 * 32 pixels at 4 bytes each make 4096.
  EXPECT_EQ(context.icon.rgba.size(), 4096u);
  ASSERT_NE(context.assets, nullptr);
  EXPECT_TRUE(assets::lookup_asset(*context.assets, "/index.html").has_value());
}

TEST(AppContext, VersionMustBeThreeNumbers) {
  AppConfig config;
  for (const char* bad : {"1.0", "1.0.x", "1..19", "1.0.19.4", ""}) {
    config.version = bad;
    EXPECT_THROW(make_package_info(config), std::runtime_error) << bad;
  }
}

TEST(ContextThread, RunsTheBuildOnALargeStackAndReportsAFailedBuild) {
  size_t probe_depth = 0;
  ContextThreadResult ok = build_context_on_thread([&] {
    // Touch most of the promised stack: a default 2 MiB thread stack would overflow here.
    volatile char buffer[6 * 1024 * 1024];
    // Both ends of the array are written, through volatile so that the compiler cannot drop the
    // writes.
    buffer[0] = 1;
    buffer[sizeof buffer - 1] = 1;
    probe_depth = sizeof buffer;
    return AppContext{};
  });
  EXPECT_TRUE(ok.context.has_value());
  EXPECT_FALSE(ok.error.has_value());
  EXPECT_EQ(probe_depth, 6u * 1024 * 1024);

  // An exception that left a thread would end the process, so it has to come back as an error
  // value.
  ContextThreadResult failed = build_context_on_thread([]() -> AppContext { throw std::runtime_error("broken"); });
  EXPECT_FALSE(failed.context.has_value());
  EXPECT_EQ(failed.error, ContextThreadError::failed);
}

}  // namespace
}  // namespace quillspan::shell
