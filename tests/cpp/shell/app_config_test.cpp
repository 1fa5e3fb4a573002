#include "app_config.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "embedded_resources.h"

namespace quillspan::shell {
namespace {

TEST(AppConfig, BuiltInConfigurationHasTheProductAndItsOneWindow) {
  AppConfig config = parse_app_config(embedded_config_json());
  EXPECT_EQ(config.product_name, "Quillspan");
  EXPECT_EQ(config.version, "1.0.19");
  EXPECT_EQ(config.identifier, "com.quillspan.app");
  EXPECT_EQ(config.description, "Quillspan Desktop - PDF Editor");
  EXPECT_EQ(config.binary_name, "quillspan");
  ASSERT_EQ(config.windows.size(), 1u);
  const host::WindowOptions& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Quillspan");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1200, 800));
  EXPECT_EQ(std::make_pair(main.min_width, main.min_height), std::make_pair(800, 600));
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.devtools);
  EXPECT_FALSE(main.drag_drop_enabled);
  EXPECT_FALSE(main.zoom_hotkeys_enabled);
  EXPECT_FALSE(main.incognito);
}

TEST(AppConfig, PolicyIsTenDirectivesWithBlobConnectionsAndTheServiceOrigins) {
  AppConfig config = parse_app_config(embedded_config_json());
  const std::string& policy = config.content_security_policy;
  EXPECT_EQ(policy.find("default-src 'self' data: blob:; "), 0u);
  EXPECT_NE(policy.find("; connect-src 'self' blob: https://"), std::string::npos);
  EXPECT_EQ(policy.find('{'), std::string::npos);
  EXPECT_TRUE(policy.ends_with("; frame-src 'none'"));
  size_t separators = 0;
  for (size_t at = policy.find("; "); at != std::string::npos; at = policy.find("; ", at + 1)) ++separators;
  EXPECT_EQ(separators, 9u);
}

TEST(AppConfig, PolicyPlaceholdersAreReplacedOrRefused) {
  EXPECT_EQ(build_content_security_policy({"a 'self'", "b {one} {two}"}, {{"one", "x"}, {"two", "y"}}),
            "a 'self'; b x y");
  EXPECT_THROW(build_content_security_policy({"b {missing}"}, {}), std::runtime_error);
  EXPECT_THROW(build_content_security_policy({"b {open"}, {}), std::runtime_error);
}

TEST(AppConfig, BrokenConfigurationsNameWhatIsWrong) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"{", "configuration: "},
      {R"({"version": "1.0.0"})", "missing productName"},
      {R"({"productName": 5})", "productName"},
  };
  for (const Case& c : cases) {
    try {
      parse_app_config(c.json);
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace quillspan::shell
