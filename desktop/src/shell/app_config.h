// The built-in configuration: product identity, the one window entry, the
// content security policy and the update service's settings. It is parsed
// from the JSON file compiled into the program, so a broken file fails the
// start-up instead of running with half a configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/helper_programs.h"
#include "update/transfer_limits.h"
#include "host/window_options.h"

namespace quillspan::shell {

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string ca_file;      // "caFile": extra trusted CAs for the update server; empty: none
  std::string install_dir;  // empty: the folder of the running program
  update::TransferLimits limits;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<host::WindowOptions> windows;
  // The policy text sent with every served page: the directives joined by "; ".
  std::string content_security_policy;
  bool with_global_api = true;
  std::vector<std::string> bundle_icons;
  std::string description;
  std::string binary_name;
  UpdaterConfig updater;
  // "helpers": the absolute paths of "tesseract" and "node"; each missing
  // one keeps its built-in place.
  commands::HelperPrograms helpers;
};

// Parses the configuration JSON. Throws std::runtime_error naming the key
// when a required key is missing or has the wrong type.
AppConfig parse_app_config(std::string_view json_text);

// The environment variable that may name a JSON file of update settings
// which replace the built-in ones (tests point the service at a local server,
// a test key and a scratch install folder this way).
inline constexpr const char* k_update_settings_variable = "QUILLSPAN_UPDATE_SETTINGS";

// Replaces the update settings named in `json_text`, an object with any of
// "endpoints" (array of texts), "pubkey", "caFile" and "installDir" (texts),
// and the transfer limits "connectTimeoutSeconds", "stallSeconds",
// "manifestMaxBytes" and "packageMaxBytes" (positive whole numbers).
// Throws std::runtime_error for text that is not such an object, for any
// other key and for a value of the wrong type.
void apply_update_settings(UpdaterConfig& updater, std::string_view json_text);

// When `k_update_settings_variable` is set, reads the file it names and
// applies it (`apply_update_settings`); otherwise changes nothing. Throws
// std::runtime_error when the file cannot be read or does not fit.
void apply_update_settings_from_environment(UpdaterConfig& updater);

// The environment variable that may name a JSON settings file whose
// "helpers" ({"tesseract", "node"}: absolute paths) replace the places of
// the helper programs given by the configuration.
inline constexpr const char* k_settings_variable = "QUILLSPAN_SETTINGS";

// Applies the settings text `json_text`: an object whose only key is
// "helpers", read as the configuration's. Throws std::runtime_error for any
// other text, key or value, and for a path that is not absolute.
void apply_helper_settings(commands::HelperPrograms& helpers, std::string_view json_text);

// When `k_settings_variable` is set, reads the file it names and applies it
// (`apply_helper_settings`); otherwise changes nothing. Throws
// std::runtime_error when the file cannot be read or does not fit.
void apply_helper_settings_from_environment(commands::HelperPrograms& helpers);

// Joins CSP directives with "; " after replacing each "{name}" placeholder by
// the security setting of that name. Throws when a placeholder has no setting.
std::string build_content_security_policy(const std::vector<std::string>& directives,
                                          const std::vector<std::pair<std::string, std::string>>& settings);

}  // namespace quillspan::shell
