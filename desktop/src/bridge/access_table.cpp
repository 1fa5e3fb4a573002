/*
 * Decides whether a window may call a host command by looking it up in a list of entries built
 * from one fixed grant table. granted_commands hands out one family's part of that table, and
 * application_default expands the whole of it into full command names. A call is then tested by
 * name, window and argument scope in that order, and the first miss refuses it. The shell scope
 * and is_external_address read the same prefix list, so both agree on which addresses are
 * external.
 */
#include "access_table.h"

#include <algorithm>
#include <utility>

namespace quillspan::bridge {
namespace {

constexpr const char* k_main_window = "main";

struct Family {
  const char* name;
  std::vector<const char*> commands;
};

// The granted families in the application's order; the core families are the
// host's default permissions, the rest the application's own choices.
const std::vector<Family>& granted_families() {
  // Built on the first call, which C++ makes thread-safe for a local static, and only read
  // afterwards. The names are string literals, so the stored pointers stay valid.
  static const std::vector<Family> families{
      {"app", {"version", "name", "identifier", "bundle_type", "register_listener", "remove_listener", "host_version"}},
      {"clipboard-manager", {"read_text", "write_text"}},
      {"dialog", {"message"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      // Not "from_path": the page never reads an image by path, and the
      // command would read any image file the program can.
      {"image", {"from_bytes", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "theme",
        "title"}},
  };
  return families;
}

}  // namespace

const std::vector<std::string>& external_address_prefixes() {
  static const std::vector<std::string> prefixes{"http://", "https://", "mailto:", "tel:"};
  return prefixes;
}

bool is_external_address(std::string_view address) {
  const auto& prefixes = external_address_prefixes();
  // The match is case-sensitive and anchored at the first character: "tel:123" passes, while
  // "TEL:123", " tel:123" and the empty text do not.
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return address.starts_with(prefix); });
}

std::vector<std::string> granted_commands(std::string_view family) {
  const auto& families = granted_families();
  const auto it = std::find_if(families.begin(), families.end(), [&](const Family& f) { return family == f.name; });
  if (it == families.end()) return {};
  // The braces choose the iterator-range constructor, which makes a std::string from each pointer,
  // so the caller owns its copy.
  return {it->commands.begin(), it->commands.end()};
}

AccessTable::AccessTable(std::vector<AccessEntry> entries) : m_entries(std::move(entries)) {}

AccessTable AccessTable::application_default() {
  std::vector<AccessEntry> entries;
  for (const auto& family : granted_families()) {
    for (const char* command : family.commands) {
      // For family "menu" and command "popup" the name is "plugin:menu|popup". The empty last
      // field means no scope, which leaves the arguments of the command unlimited.
      AccessEntry entry{std::string("plugin:") + family.name + "|" + command, {k_main_window}, {}};
      // The only scoped entry: the "path" argument must begin with an external prefix. Without it
      // this grant would accept any text at all.
      if (entry.command == "plugin:shell|open") entry.scope = ArgumentScope{"path", external_address_prefixes()};
      entries.push_back(std::move(entry));
    }
  }
  return AccessTable(std::move(entries));
}

const AccessEntry* AccessTable::find(std::string_view command) const {
  // A linear search in which the first entry of a name decides, so a later duplicate has no
  // effect. The returned pointer leads into m_entries and is valid only while the table lives
  // unchanged.
  const auto it =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const AccessEntry& e) { return e.command == command; });
  return it == m_entries.end() ? nullptr : &*it;
}

bool AccessTable::allows(std::string_view command, std::string_view window, const nlohmann::json& args) const {
  const AccessEntry* entry = find(command);
  if (!entry) return false;
  if (std::find(entry->windows.begin(), entry->windows.end(), window) == entry->windows.end()) return false;
  if (!entry->scope) return true;
  // From here on a scope exists, so anything that cannot be checked is refused: arguments that are
  // not an object, a missing key or a value that is not a string.
  if (!args.is_object()) return false;
  const auto value = args.find(entry->scope->key);
  if (value == args.end() || !value->is_string()) return false;
  const auto text = value->get<std::string>();
  // One matching prefix is enough. A scope with an empty prefix list refuses every value, because
  // any_of over nothing is false.
  return std::any_of(entry->scope->prefixes.begin(), entry->scope->prefixes.end(),
                     [&](const std::string& prefix) { return text.starts_with(prefix); });
}

std::string AccessTable::refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace quillspan::bridge
