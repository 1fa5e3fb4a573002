/*
 * Exercises the updater settings in three layers: the ones compiled into the program, a JSON file
 * named by an environment variable, and JSON text applied directly. Each later layer changes just
 * the keys it names and throws std::runtime_error on bad input. The environment variable belongs
 * to the whole process, so the test that sets it also unsets it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app_config.h"
#include "embedded_resources.h"

namespace quillspan::shell {
namespace {

TEST(UpdateSettings, BuiltInSettingsTrustOnlyTheSystemCas) {
  const AppConfig config = parse_app_config(embedded_config_json());
  ASSERT_EQ(config.updater.endpoints.size(), 1u);
  EXPECT_TRUE(config.updater.endpoints[0].starts_with("https://"));
  // Parsing keeps the {{...}} placeholders as they are; it does not fill them in.
  EXPECT_TRUE(config.updater.endpoints[0].ends_with(
      "/api/desktop/update/{{target}}/{{current_version}}?bundle_type={{bundle_type}}"));
  EXPECT_EQ(config.updater.ca_file, "");
  EXPECT_EQ(config.updater.install_dir, "");
}

TEST(UpdateSettings, AFileNamedByTheEnvironmentReplacesTheKeysItNames) {
  UpdaterConfig updater{{"https://built.in/{{target}}"}, "built-in key", "", "", {}};
  const std::string path = testing::TempDir() + "update-settings.json";
  std::ofstream(path)
      << R"({"endpoints": ["https://127.0.0.1:4443/u"], "caFile": "/tmp/ca.pem", "installDir": "/tmp/app"})";
  ASSERT_EQ(setenv(k_update_settings_variable, path.c_str(), 1), 0);
  apply_update_settings_from_environment(updater);
  EXPECT_EQ(updater.endpoints, std::vector<std::string>{"https://127.0.0.1:4443/u"});
  // The file does not name pubkey, so the value from before the call stays.
  EXPECT_EQ(updater.pubkey, "built-in key");
  EXPECT_EQ(updater.ca_file, "/tmp/ca.pem");
  EXPECT_EQ(updater.install_dir, "/tmp/app");

  // A variable that names an absent file is an error, not a reason to fall back to the built-in
  // settings.
  ASSERT_EQ(setenv(k_update_settings_variable, (path + ".missing").c_str(), 1), 0);
  EXPECT_THROW(apply_update_settings_from_environment(updater), std::runtime_error);
  ASSERT_EQ(unsetenv(k_update_settings_variable), 0);
  // With the variable unset the call is a no-op, so the endpoints taken from the file earlier
  // remain.
  const UpdaterConfig before = updater;
  apply_update_settings_from_environment(updater);
  EXPECT_EQ(updater.endpoints, before.endpoints);
}

TEST(UpdateSettings, TransferLimitsCanBeSetAndDefaultToBoundedValues) {
  UpdaterConfig updater;
  EXPECT_EQ(updater.limits.connect_timeout_seconds, 30);
  EXPECT_EQ(updater.limits.stall_seconds, 60);
  EXPECT_EQ(updater.limits.manifest_max_bytes, 64u * 1024);
  EXPECT_EQ(updater.limits.package_max_bytes, 512u * 1024 * 1024);
  apply_update_settings(updater, R"({"connectTimeoutSeconds": 2, "stallSeconds": 3, "manifestMaxBytes": 100,
                                     "packageMaxBytes": 4096})");
  EXPECT_EQ(updater.limits.connect_timeout_seconds, 2);
  EXPECT_EQ(updater.limits.stall_seconds, 3);
  EXPECT_EQ(updater.limits.manifest_max_bytes, 100u);
  EXPECT_EQ(updater.limits.package_max_bytes, 4096u);
  // Limits must be positive whole numbers: zero, a negative, a fraction and a number in quotes are
  // each refused.
  for (const char* text : {R"({"stallSeconds": 0})", R"({"stallSeconds": -1})", R"({"packageMaxBytes": 1.5})",
                           R"({"connectTimeoutSeconds": "5"})"}) {
    EXPECT_THROW(apply_update_settings(updater, text), std::runtime_error) << text;
    // Still 3 from the accepted settings above, neither the refused value nor the default of 60.
    EXPECT_EQ(updater.limits.stall_seconds, 3) << text;
  }
}

TEST(UpdateSettings, UnknownKeysAndWrongTypesAreRefusedWithoutAnyChange) {
  for (const char* text : {R"({"pubKey": "x"})", R"({"pubkey": 5})", R"({"endpoints": "https://x"})", "[]", "{"}) {
    UpdaterConfig updater{{"https://built.in/"}, "key", "", "", {}};
    EXPECT_THROW(apply_update_settings(updater, text), std::runtime_error) << text;
    EXPECT_EQ(updater.pubkey, "key") << text;
  }
  UpdaterConfig updater;
  try {
    // The valid pubkey stands before the misspelt key, so a pubkey that is still empty afterwards
    // shows that nothing is stored until the whole text has been accepted. Key names are
    // case-sensitive.
    apply_update_settings(updater, R"({"pubkey": "k", "caFIle": "x"})");
    FAIL() << "a misspelt key was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "QUILLSPAN_UPDATE_SETTINGS: unknown key caFIle");
  }
  EXPECT_EQ(updater.pubkey, "");
}

}  // namespace
}  // namespace quillspan::shell
