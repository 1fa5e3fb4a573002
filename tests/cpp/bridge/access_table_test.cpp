/*
 * Pins which commands a window may call through the bridge. The tests build the application's
 * default AccessTable, walk its entries to check names, windows and family counts, and then ask
 * allows about single commands with a window label and JSON arguments. granted_commands must list
 * the same entries family by family, and shell|open also depends on its path argument.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bridge/access_table.h"

namespace quillspan::bridge {
namespace {

using nlohmann::json;

TEST(AccessTable, GrantsNinetySevenCommandsToTheMainWindowOnly) {
  const AccessTable table = AccessTable::application_default();
  std::map<std::string, int> families;
  std::set<std::string> names;
  for (const auto& entry : table.entries()) {
    EXPECT_EQ(entry.windows, std::vector<std::string>{"main"}) << entry.command;
    ASSERT_TRUE(entry.command.starts_with("plugin:")) << entry.command;
    // "plugin:" has 7 characters and the family runs from there to the bar: in "plugin:menu|new"
    // the bar is at 11, so 11 - 7 = 4 characters give "menu".
    families[entry.command.substr(7, entry.command.find('|') - 7)]++;
    names.insert(entry.command);
  }
  EXPECT_EQ(table.entries().size(), 97u);
  // The set drops repeats, so this catches a duplicate that the entry count alone would hide. The
  // family counts below also add up to 97, so a newly granted command means changing all three.
  EXPECT_EQ(names.size(), 97u) << "no command is listed twice";
  const std::map<std::string, int> expected{{"app", 7},       {"clipboard-manager", 2},
                                            {"dialog", 1},    {"event", 4},
                                            {"image", 4},     {"menu", 22},
                                            {"path", 8},      {"process", 2},
                                            {"resources", 1}, {"shell", 1},
                                            {"tray", 11},     {"updater", 4},
                                            {"webview", 4},   {"window", 26}};
  EXPECT_EQ(families, expected);
}

// The families' command lists, as the menu and tray services register them.
TEST(AccessTable, GrantedCommandsOfAFamilyAreTheTablesEntries) {
  const AccessTable table = AccessTable::application_default();
  for (const std::string family : {"menu", "tray", "window"}) {
    std::vector<std::string> listed;
    // Strips "plugin:", the family and the bar, which is the family's length plus 8; for "menu"
    // the command starts at 12. The vectors are compared in order, so granted_commands must keep
    // the table's order.
    for (const auto& entry : table.entries())
      if (entry.command.starts_with("plugin:" + family + "|"))
        listed.push_back(entry.command.substr(family.size() + 8));
    EXPECT_EQ(granted_commands(family), listed) << family;
  }
  // An unknown or empty family gives an empty list rather than an error.
  EXPECT_TRUE(granted_commands("nothing").empty());
  EXPECT_TRUE(granted_commands("").empty());
}

TEST(AccessTable, RefusesWhatItDoesNotGrant) {
  const AccessTable table = AccessTable::application_default();
  const json none = json::object();
  // Names must match exactly: "Exit" with a capital and "exit " with a trailing space are refused,
  // and so is a family without a command. A family being present grants nothing by itself, as
  // image|from_path shows beside image|from_bytes.
  const std::pair<const char*, bool> cases[] = {
      {"plugin:clipboard-manager|read_text", true},
      {"plugin:clipboard-manager|write_text", true},
      {"plugin:dialog|message", true},
      {"plugin:process|restart", true},
      {"plugin:updater|download_and_install", true},
      {"plugin:window|inner_size", true},
      {"plugin:image|from_bytes", true},
      {"plugin:image|from_path", false},
      {"plugin:clipboard-manager|read_image", false},
      {"plugin:dialog|open", false},
      {"plugin:dialog|save", false},
      {"plugin:dialog|confirm", false},
      {"plugin:fs|read_file", false},
      {"plugin:fs|write_file", false},
      {"plugin:shell|execute", false},
      {"plugin:webview|print", false},
      {"plugin:process|Exit", false},
      {"plugin:process|exit ", false},
      {"plugin:app", false},
      {"save_file_dialog", false},
  };
  for (const auto& [command, granted] : cases) {
    EXPECT_EQ(table.allows(command, "main", none), granted) << command;
    // The same command from another window label is refused even where the main window has it, so
    // the grant belongs to the pair of window and command.
    EXPECT_FALSE(table.allows(command, "document", none)) << command << " from another window";
  }
  // The exact text is checked, so rewording the message means changing this line too.
  EXPECT_EQ(AccessTable::refusal("plugin:fs|read_file"), "Command plugin:fs|read_file not allowed by ACL");
}

TEST(AccessTable, ShellOpenIsLimitedToWebMailAndPhoneAddresses) {
  const AccessTable table = AccessTable::application_default();
  // The address must begin with an allowed scheme in lower case, so a leading space or "HTTPS:" is
  // refused. A path that is not a string, or no path at all, must give a plain refusal instead of
  // an exception from the JSON access.
  const std::pair<json, bool> cases[] = {
      {{{"path", "https://example.com/help"}}, true},
      {{{"path", "http://example.com"}}, true},
      {{{"path", "mailto:help@example.com"}}, true},
      {{{"path", "tel:+15555550100"}}, true},
      {{{"path", "file:///etc/passwd"}}, false},
      {{{"path", "javascript:alert(1)"}}, false},
      {{{"path", "/usr/bin/xterm"}}, false},
      {{{"path", "HTTPS://EXAMPLE.COM"}}, false},
      {{{"path", " https://example.com"}}, false},
      {{{"path", 5}}, false},
      {json::object(), false},
  };
  for (const auto& [args, allowed] : cases)
    EXPECT_EQ(table.allows("plugin:shell|open", "main", args), allowed) << args.dump();
}

}  // namespace
}  // namespace quillspan::bridge
