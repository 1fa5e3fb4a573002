// The access table: which host commands ("plugin:<family>|<command>") a
// window may call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillspan::bridge {

// A limit on one argument of a granted command: the text under `key` must
// begin with one of `prefixes`.
struct ArgumentScope {
  std::string key;
  std::vector<std::string> prefixes;
};

struct AccessEntry {
  std::string command;               // the full name, "plugin:family|command"
  std::vector<std::string> windows;  // labels of the windows that may call it
  std::optional<ArgumentScope> scope;
};

class AccessTable {
 public:
  explicit AccessTable(std::vector<AccessEntry> entries);

  // The application's table: 97 commands, all for the window "main".
  static AccessTable application_default();

  // True when `window` may call `command` with `args`: the command is in the
  // table, `window` is one of its windows and `args` fits its scope.
  bool allows(std::string_view command, std::string_view window, const nlohmann::json& args) const;

  const std::vector<AccessEntry>& entries() const { return m_entries; }

  // "Command <command> not allowed by ACL": the text of every refusal.
  static std::string refusal(std::string_view command);

 private:
  const AccessEntry* find(std::string_view command) const;

  std::vector<AccessEntry> m_entries;
};

// The commands the application grants of `family` ("menu", "tray", ...),
// in the table's order; none for a family it does not grant.
std::vector<std::string> granted_commands(std::string_view family);

// The addresses the shell service may hand to the system.
const std::vector<std::string>& external_address_prefixes();

// True when `address` begins with "http://", "https://", "mailto:" or "tel:".
bool is_external_address(std::string_view address);

}  // namespace quillspan::bridge
