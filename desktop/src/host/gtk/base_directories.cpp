/*
 * Turns a folder name into a path through a table of small functions, built anew on each call;
 * only the entry that matches is run. The entries take their base from GLib or from the program's
 * own location, and the application's folders add the identifier below that base.
 */
#include "base_directories.h"

#include <glib.h>

#include <functional>
#include <map>

#include "system/running_program.h"

namespace quillspan::host::services {
namespace {

// Copies the characters, so the result does not depend on GLib's storage or on a temporary. Null
// and empty both become no value, which lets callers treat an unset folder in one way.
std::optional<std::string> text(const char* value) {
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// A user folder from the user's folder settings, else the usual folder of
// that name in the home folder (what a fresh account gets).
std::optional<std::string> special(GUserDirectory which) {
  // The table must list each value passed in, because `at` throws for a missing one. With no
  // configured music folder and the home /home/ann, the answer is /home/ann/Music.
  static const std::map<GUserDirectory, const char*> k_defaults{
      {G_USER_DIRECTORY_DESKTOP, "Desktop"},     {G_USER_DIRECTORY_DOCUMENTS, "Documents"},
      {G_USER_DIRECTORY_DOWNLOAD, "Downloads"},  {G_USER_DIRECTORY_MUSIC, "Music"},
      {G_USER_DIRECTORY_PICTURES, "Pictures"},   {G_USER_DIRECTORY_PUBLIC_SHARE, "Public"},
      {G_USER_DIRECTORY_TEMPLATES, "Templates"}, {G_USER_DIRECTORY_VIDEOS, "Videos"}};
  if (auto configured = text(g_get_user_special_dir(which))) return configured;
  return std::string(g_get_home_dir()) + "/" + k_defaults.at(which);
}

// The folder that holds the running program, so /opt/demo/app gives /opt/demo. A path that cannot
// be read gives no value instead of an exception.
std::optional<std::string> program_folder() {
  std::error_code error;
  const auto program = system::running_program(error);
  if (error) return std::nullopt;
  return program.parent_path().string();
}

}  // namespace

std::optional<std::string> base_directory(std::string_view name, const std::string& identifier) {
  using Source = std::function<std::optional<std::string>()>;
  // Joins base, identifier and an optional last part: /home/ann/.config with the identifier demo
  // gives /home/ann/.config/demo, and a `below` of logs adds /logs. It holds the identifier by
  // reference, which is enough because the table is gone when the call returns.
  const auto app = [&identifier](const char* base, const char* below = nullptr) {
    std::string folder = std::string(base) + "/" + identifier;
    if (below) folder += std::string("/") + below;
    return folder;
  };
  // Data and LocalData share one folder here, as do AppData and AppLocalData.
  const std::map<std::string_view, Source> sources{
      {"Audio", [] { return special(G_USER_DIRECTORY_MUSIC); }},
      {"Cache", [] { return text(g_get_user_cache_dir()); }},
      {"Config", [] { return text(g_get_user_config_dir()); }},
      {"Data", [] { return text(g_get_user_data_dir()); }},
      {"LocalData", [] { return text(g_get_user_data_dir()); }},
      {"Desktop", [] { return special(G_USER_DIRECTORY_DESKTOP); }},
      {"Document", [] { return special(G_USER_DIRECTORY_DOCUMENTS); }},
      {"Download", [] { return special(G_USER_DIRECTORY_DOWNLOAD); }},
      {"Executable", [] { return text((std::string(g_get_home_dir()) + "/.local/bin").c_str()); }},
      {"Home", [] { return text(g_get_home_dir()); }},
      {"Picture", [] { return special(G_USER_DIRECTORY_PICTURES); }},
      {"Public", [] { return special(G_USER_DIRECTORY_PUBLIC_SHARE); }},
      {"Runtime", [] { return text(g_get_user_runtime_dir()); }},
      {"Template", [] { return special(G_USER_DIRECTORY_TEMPLATES); }},
      {"Video", [] { return special(G_USER_DIRECTORY_VIDEOS); }},
      {"Resource", program_folder},
      {"Temp", [] { return text(g_get_tmp_dir()); }},
      {"AppConfig", [&] { return std::optional(app(g_get_user_config_dir())); }},
      {"AppData", [&] { return std::optional(app(g_get_user_data_dir())); }},
      {"AppLocalData", [&] { return std::optional(app(g_get_user_data_dir())); }},
      {"AppCache", [&] { return std::optional(app(g_get_user_cache_dir())); }},
      {"AppLog", [&] { return std::optional(app(g_get_user_state_dir(), "logs")); }},
  };
  // The match is exact and case-sensitive, so "home" does not find "Home".
  const auto it = sources.find(name);
  return it == sources.end() ? std::nullopt : it->second();
}

}  // namespace quillspan::host::services
