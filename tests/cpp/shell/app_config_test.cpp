/*
 * Parses the configuration built into the program and checks its values, the content security
 * policy made from it and the helper program paths. Other tests feed in altered or broken JSON and
 * look for the part of the message that names the fault. Helper paths come from two layers: the
 * configuration sets them, and the settings text may then replace them under the same rules.
 */
#include "app_config.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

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
  // Refers into config, so it is usable only while config lives.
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
  // Position 0 means the policy begins with this directive.
  EXPECT_EQ(policy.find("default-src 'self' data: blob:; "), 0u);
  EXPECT_NE(policy.find("; connect-src 'self' blob: https://"), std::string::npos);
  // A brace left over would be a placeholder that was never filled in.
  EXPECT_EQ(policy.find('{'), std::string::npos);
  EXPECT_TRUE(policy.ends_with("; frame-src 'none'"));
  size_t separators = 0;
  // Counts the gaps between directives: ten directives have nine. A trailing separator would make
  // it ten, and the ends_with check above rules that out as well.
  for (size_t at = policy.find("; "); at != std::string::npos; at = policy.find("; ", at + 1)) ++separators;
  EXPECT_EQ(separators, 9u);
}

TEST(AppConfig, PolicyPlaceholdersAreReplacedOrRefused) {
  // Directives are joined with "; ", and one directive may hold several placeholders: "b {one}
  // {two}" becomes "b x y".
  EXPECT_EQ(build_content_security_policy({"a 'self'", "b {one} {two}"}, {{"one", "x"}, {"two", "y"}}),
            "a 'self'; b x y");
  // A name without a value and a brace without its end both throw, so a half-filled policy is
  // never returned.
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
    // The JSON library's own exceptions do not derive from std::runtime_error. A parser that let
    // one through would miss this catch and fail the test, so a broken file has to arrive as the
    // configuration's own error.
    try {
      parse_app_config(c.json);
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& error) {
      // Only a part of the message is compared, because the rest may be the JSON library's
      // wording.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// The helper programs run by absolute path: Tesseract from /usr/bin, node
// where the build found it, each replaceable in the configuration's
// "helpers" by another absolute path and never by a bare name.
TEST(AppConfig, HelperProgramsAreAbsolutePathsFromTheConfiguration) {
  const AppConfig built_in = parse_app_config(embedded_config_json());
  EXPECT_EQ(built_in.helpers.tesseract, "/usr/bin/tesseract");
  EXPECT_TRUE(built_in.helpers.node.starts_with('/')) << built_in.helpers.node;
  EXPECT_TRUE(built_in.helpers.node.ends_with("/node")) << built_in.helpers.node;

  // Starts from the built-in configuration, so the required keys are there and only "helpers"
  // differs. The last loop uses this object again.
  nlohmann::json root = nlohmann::json::parse(embedded_config_json());
  root["helpers"] = {{"tesseract", "/opt/ocr/bin/tesseract"}, {"node", "/opt/node/bin/node"}};
  const AppConfig configured = parse_app_config(root.dump());
  EXPECT_EQ(configured.helpers.tesseract, "/opt/ocr/bin/tesseract");
  EXPECT_EQ(configured.helpers.node, "/opt/node/bin/node");

  const std::pair<nlohmann::json, const char*> refused[] = {
      {{{"tesseract", "tesseract"}}, "helpers.tesseract must be an absolute path, not tesseract"},
      {{{"node", "bin/node"}}, "helpers.node must be an absolute path, not bin/node"},
      {{{"node", 7}}, "configuration: helpers: "},
      {"node", "configuration: helpers: expected an object"},
  };
  // The settings file's "helpers" replace the configured places, by the
  // same rules, and nothing else may be in it.
  commands::HelperPrograms helpers = built_in.helpers;
  // Only the named helper changes and node keeps its value. The path is judged by its form, not by
  // whether a program is there.
  apply_helper_settings(helpers, R"({"helpers": {"tesseract": "/nonexistent/tesseract"}})");
  EXPECT_EQ(helpers.tesseract, "/nonexistent/tesseract");
  EXPECT_EQ(helpers.node, built_in.helpers.node);
  // Refused in turn: a bare name, a foreign key at the top, a text that is not an object, and an
  // unknown helper beside a valid one.
  for (const char* text : {R"({"helpers": {"node": "node"}})", R"({"pubkey": "x"})", R"([])",
                           R"({"helpers": {"tesseract": "/a", "python": "/usr/bin/python3"}})"}) {
    commands::HelperPrograms kept = built_in.helpers;
    EXPECT_THROW(apply_helper_settings(kept, text), std::runtime_error) << text;
    // Settings apply whole or not at all: in the last text "/a" is a valid path, yet it must not
    // stick once python is refused.
    EXPECT_EQ(kept.tesseract, built_in.helpers.tesseract) << text;
  }

  for (const auto& [helpers, message] : refused) {
    // Replaces the whole object, so nothing from the previous round is left to cause the error.
    root["helpers"] = helpers;
    try {
      parse_app_config(root.dump());
      ADD_FAILURE() << helpers.dump();
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace quillspan::shell
