/*
 * Turns JSON text into the application's configuration, and lets two settings files, named by
 * environment variables, change the updater and the helper programs. Required values throw when
 * they are missing, optional ones fall back to a default. The settings functions change a copy and
 * assign it last, so a refused file leaves the earlier values as they were. The helper paths go
 * through the same checks whether they come from the configuration or from a settings file.
 */
#include "app_config.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quillspan::shell {
namespace {

using json = nlohmann::json;

const json& member(const json& object, const char* key, const std::string& where) {
  // On a value that is not an object, find gives end, so a root such as [] is reported as a
  // missing key too.
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error("configuration: missing " + where + key);
  return *it;
}

template <typename T>
T required(const json& object, const char* key, const std::string& where = "") {
  // The library's type error is thrown again with the key's path in front, such as
  // app.windows[].label. A missing key is already a runtime_error with its path and passes
  // through.
  try {
    return member(object, key, where).get<T>();
  } catch (const json::type_error& error) {
    throw std::runtime_error("configuration: " + where + key + ": " + error.what());
  }
}

template <typename T>
T optional(const json& object, const char* key, T fallback) {
  auto it = object.find(key);
  // Null counts as absent. A value of the wrong type still throws the library's type_error, which
  // is left to the caller.
  return it == object.end() || it->is_null() ? fallback : it->get<T>();
}

host::WindowOptions parse_window(const json& entry) {
  const std::string where = "app.windows[].";
  host::WindowOptions window;
  // A window must have a label and a url; the rest falls back to the values given here, whose type
  // also decides what the JSON value is read as.
  window.label = required<std::string>(entry, "label", where);
  window.create = optional(entry, "create", true);
  window.url = required<std::string>(entry, "url", where);
  window.title = optional<std::string>(entry, "title", "");
  window.width = optional(entry, "width", 800);
  window.height = optional(entry, "height", 600);
  window.min_width = optional(entry, "minWidth", 0);
  window.min_height = optional(entry, "minHeight", 0);
  window.center = optional(entry, "center", false);
  window.resizable = optional(entry, "resizable", true);
  window.maximized = optional(entry, "maximized", false);
  window.fullscreen = optional(entry, "fullscreen", false);
  window.decorations = optional(entry, "decorations", true);
  window.visible = optional(entry, "visible", true);
  window.focus = optional(entry, "focus", true);
  window.devtools = optional(entry, "devtools", false);
  window.drag_drop_enabled = optional(entry, "dragDropEnabled", true);
  window.incognito = optional(entry, "incognito", false);
  window.zoom_hotkeys_enabled = optional(entry, "zoomHotkeysEnabled", false);
  return window;
}

// A whole number above zero, for the update's limits.
template <typename Number>
Number positive(const json& value, const std::string& where) {
  // 30 passes; 0, 30.0 and "30" are refused. A number beyond the signed 64-bit range turns
  // negative in the conversion and is refused as well.
  if (!value.is_number_integer() || value.get<long long>() <= 0)
    throw std::runtime_error(where + ": expected a whole number above zero");
  return value.get<Number>();
}

// A helper program's path from "helpers", or `fallback` when not given.
std::string helper_path(const json& helpers, const char* key, const std::string& fallback) {
  // The path is checked even when it is the fallback, so a default has to be absolute too.
  const std::string path = optional<std::string>(helpers, key, fallback);
  if (!commands::is_absolute_program(path))
    throw std::runtime_error(std::string("configuration: helpers.") + key + " must be an absolute path, not " + path);
  return path;
}

// Reads "helpers" into `programs`: each path given replaces its place.
void read_helpers(commands::HelperPrograms& programs, const json& helpers) {
  // The shape and the key names are checked before a path changes. If the second path is refused
  // the first is already stored, so a caller that must keep its old values passes a copy.
  if (!helpers.is_object()) throw std::runtime_error("configuration: helpers: expected an object");
  for (const auto& item : helpers.items())
    if (item.key() != "tesseract" && item.key() != "node")
      throw std::runtime_error("configuration: helpers: unknown key " + item.key());
  try {
    programs.tesseract = helper_path(helpers, "tesseract", programs.tesseract);
    programs.node = helper_path(helpers, "node", programs.node);
  } catch (const json::type_error& error) {
    throw std::runtime_error(std::string("configuration: helpers: ") + error.what());
  }
}

}  // namespace

std::string build_content_security_policy(const std::vector<std::string>& directives,
                                          const std::vector<std::pair<std::string, std::string>>& settings) {
  std::string policy;
  for (const auto& directive : directives) {
    std::string text = directive;
    // Each placeholder is replaced in turn. With img-src {x} and x set to 'self', open is 8, close
    // is 10 and the name is x; replacing 3 characters gives img-src 'self', and the search goes on
    // at 14, the end of the text.
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
      size_t close = text.find('}', open);
      if (close == std::string::npos) throw std::runtime_error("configuration: unclosed placeholder in " + directive);
      std::string name = text.substr(open + 1, close - open - 1);
      const std::string* value = nullptr;
      // There is no break, so with a repeated key the last setting wins.
      for (const auto& [key, setting] : settings)
        if (key == name) value = &setting;
      if (!value) throw std::runtime_error("configuration: no security setting " + name);
      text.replace(open, close - open + 1, *value);
      // Going on behind the inserted text keeps a brace in a setting from being read as a
      // placeholder, and a setting that contains its own placeholder from looping forever.
      open += value->size();
    }
    if (!policy.empty()) policy += "; ";
    policy += text;
  }
  return policy;
}

AppConfig parse_app_config(std::string_view json_text) {
  json root;
  try {
    root = json::parse(json_text);
  } catch (const json::parse_error& error) {
    throw std::runtime_error(std::string("configuration: ") + error.what());
  }
  AppConfig config;
  config.product_name = required<std::string>(root, "productName");
  config.version = required<std::string>(root, "version");
  config.identifier = required<std::string>(root, "identifier");

  const json& build = member(root, "build", "");
  config.dev_url = required<std::string>(build, "devUrl", "build.");
  config.frontend_dist = required<std::string>(build, "frontendDist", "build.");

  const json& app = member(root, "app", "");
  for (const json& entry : member(app, "windows", "app.")) config.windows.push_back(parse_window(entry));
  config.with_global_api = optional(app, "withGlobalApi", true);

  const json& security = member(app, "security", "app.");
  std::vector<std::pair<std::string, std::string>> settings;
  // Text values alone can fill placeholders; csp itself is a list and is passed over. A
  // placeholder that names a value of another type fails as having no setting.
  for (const auto& [key, value] : security.items())
    if (value.is_string()) settings.emplace_back(key, value.get<std::string>());
  config.content_security_policy =
      build_content_security_policy(required<std::vector<std::string>>(security, "csp", "app.security."), settings);

  config.bundle_icons = required<std::vector<std::string>>(member(root, "bundle", ""), "icon", "bundle.");
  const json& package = member(root, "package", "");
  config.description = required<std::string>(package, "description", "package.");
  config.binary_name = required<std::string>(package, "binaryName", "package.");

  const json& updater = member(member(root, "plugins", ""), "updater", "plugins.");
  config.updater.endpoints = required<std::vector<std::string>>(updater, "endpoints", "plugins.updater.");
  config.updater.pubkey = required<std::string>(updater, "pubkey", "plugins.updater.");
  config.updater.ca_file = optional<std::string>(updater, "caFile", "");

  // The helper programs run by absolute path only, never looked up in PATH.
  config.helpers = commands::default_helper_programs();
  // The defaults are in place already, so a path not given keeps its default. A helpers value of
  // null is present and therefore refused, unlike a null read through optional.
  if (const auto helpers = root.find("helpers"); helpers != root.end()) read_helpers(config.helpers, *helpers);
  return config;
}

void apply_update_settings(UpdaterConfig& updater, std::string_view json_text) {
  const std::string where = std::string(k_update_settings_variable) + ": ";
  // With exceptions turned off, bad syntax gives a discarded value, which is not an object, so the
  // next test catches both cases.
  const json settings = json::parse(json_text, nullptr, false);
  if (!settings.is_object()) throw std::runtime_error(where + "not a JSON object");
  UpdaterConfig changed = updater;
  for (const auto& [key, value] : settings.items()) {
    // The try sits inside the loop so that the error can name the key. Null is refused here like
    // other wrong types; the error thrown by positive already holds the key and passes through.
    try {
      if (key == "endpoints")
        changed.endpoints = value.get<std::vector<std::string>>();
      else if (key == "pubkey")
        changed.pubkey = value.get<std::string>();
      else if (key == "caFile")
        changed.ca_file = value.get<std::string>();
      else if (key == "installDir")
        changed.install_dir = value.get<std::string>();
      else if (key == "connectTimeoutSeconds")
        changed.limits.connect_timeout_seconds = positive<long>(value, where + key);
      else if (key == "stallSeconds")
        changed.limits.stall_seconds = positive<long>(value, where + key);
      else if (key == "manifestMaxBytes")
        changed.limits.manifest_max_bytes = positive<std::uint64_t>(value, where + key);
      else if (key == "packageMaxBytes")
        changed.limits.package_max_bytes = positive<std::uint64_t>(value, where + key);
      else
        throw std::runtime_error(where + "unknown key " + key);
    } catch (const json::type_error& error) {
      throw std::runtime_error(where + key + ": " + error.what());
    }
  }
  updater = std::move(changed);
}

void apply_update_settings_from_environment(UpdaterConfig& updater) {
  const char* path = std::getenv(k_update_settings_variable);
  // Without the variable the settings stay as they are; a variable that names an unreadable file
  // is an error.
  if (!path) return;
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) throw std::runtime_error(std::string(k_update_settings_variable) + ": cannot read " + path);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  apply_update_settings(updater, text);
}

void apply_helper_settings(commands::HelperPrograms& helpers, std::string_view json_text) {
  const std::string where = std::string(k_settings_variable) + ": ";
  const json settings = json::parse(json_text, nullptr, false);
  if (!settings.is_object()) throw std::runtime_error(where + "not a JSON object");
  // read_helpers can stop halfway, so it works on a copy that replaces the old paths at the end.
  commands::HelperPrograms changed = helpers;
  for (const auto& [key, value] : settings.items()) {
    if (key != "helpers") throw std::runtime_error(where + "unknown key " + key);
    try {
      read_helpers(changed, value);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(where + error.what());
    }
  }
  helpers = std::move(changed);
}

// Takes its path from a different variable than the updater's, so either settings file can be
// given without the other. An empty file is refused, as empty text is not a JSON object.
void apply_helper_settings_from_environment(commands::HelperPrograms& helpers) {
  const char* path = std::getenv(k_settings_variable);
  if (!path) return;
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) throw std::runtime_error(std::string(k_settings_variable) + ": cannot read " + path);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  apply_helper_settings(helpers, text);
}

}  // namespace quillspan::shell
