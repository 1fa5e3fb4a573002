/*
 * Drives host commands by their registered names, as a caller of the registry would, and checks
 * the JSON value or the error text they answer. Each test fills a fresh registry with one or two
 * command families, and run() looks up a command, calls it and hands back its reply. The event and
 * resource tests also share a hub or table between calls, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include "bridge/app_commands.h"
#include "bridge/event_commands.h"
#include "bridge/path_commands.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
using nlohmann::json;

// Runs a registered host command that answers at once.
CommandResult run(const HostCommandRegistry& registry, const std::string& name, json args,
                  ChannelSender send = nullptr) {
  // The reply callback captures this local by reference, so the command must reply before it
  // returns; a later reply would write to a variable that is gone.
  std::optional<CommandResult> answer;
  // A googletest ASSERT cannot be used in a function that returns a value, so the lookup is
  // checked with EXPECT and the null pointer is then turned away by hand.
  const HostCommand* command = registry.find(name);
  EXPECT_NE(command, nullptr) << name;
  if (!command) return CommandResult::failure("unregistered");
  (*command)(HostCall{name, std::move(args), "main", [&](CommandResult r) { answer = std::move(r); }, send});
  EXPECT_TRUE(answer.has_value()) << name;
  // Without a reply the caller gets an ordinary failure, so its own checks fail instead of an
  // empty optional being read.
  return answer ? *answer : CommandResult::failure("no answer");
}

TEST(PathCommands, LexicalOperations) {
  HostCommandRegistry registry;
  // This resolver knows one base directory. Its nullopt for other names leads to the "Unknown base
  // directory" error checked below.
  register_path_commands(registry, [](std::string_view name) -> std::optional<std::string> {
    if (name == "Download") return "/home/u/Downloads";
    return std::nullopt;
  });
  // Expected values are JSON text, so strings carry their quotes and false is a bare word. In the
  // join row "b/../c" folds to "c", giving /a/c/d.pdf; extname takes just the last suffix, "gz"
  // from c.tar.gz.
  const std::tuple<const char*, json, std::string> ok[] = {
      {"plugin:path|join", {{"paths", {"/a", "b/../c", "d.pdf"}}}, R"("/a/c/d.pdf")"},
      {"plugin:path|normalize", {{"path", "/a/./b//c/"}}, R"("/a/b/c")"},
      {"plugin:path|basename", {{"path", "/a/report.pdf"}, {"ext", ".pdf"}}, R"("report")"},
      {"plugin:path|basename", {{"path", "/a/report.pdf"}}, R"("report.pdf")"},
      {"plugin:path|dirname", {{"path", "/a/b/c.txt"}}, R"("/a/b")"},
      {"plugin:path|extname", {{"path", "/a/b/c.tar.gz"}}, R"("gz")"},
      {"plugin:path|is_absolute", {{"path", "rel/x"}}, "false"},
      {"plugin:path|resolve_directory", {{"directory", "Download"}, {"path", "x.pdf"}}, R"("/home/u/Downloads/x.pdf")"},
  };
  for (const auto& [name, args, expected] : ok) {
    const auto result = run(registry, name, args);
    ASSERT_TRUE(result.ok()) << name << ": " << result.error();
    EXPECT_EQ(result.value().dump(), expected) << name;
  }
  // A path without a parent or an extension is an error, not an empty string.
  EXPECT_EQ(run(registry, "plugin:path|dirname", {{"path", "/"}}).error(), "Path has no parent");
  EXPECT_EQ(run(registry, "plugin:path|extname", {{"path", "/a/README"}}).error(), "Path has no extension");
  EXPECT_EQ(run(registry, "plugin:path|resolve_directory", {{"directory", "Nowhere"}}).error(),
            "Unknown base directory: Nowhere");
  EXPECT_EQ(run(registry, "plugin:path|join", json::object()).error(),
            "invalid args `paths` for command `plugin:path|join`: command plugin:path|join missing required key paths");
}

TEST(EventCommands, EmitsReachTheListenersOfThatEventUntilTheyUnlisten) {
  HostCommandRegistry registry;
  EventHub hub;
  register_event_commands(registry, hub);
  std::vector<std::string> delivered;
  // Records a delivery as the channel number, a space and the message. ordered_json keeps
  // insertion order, so the dumped text can be compared exactly.
  const ChannelSender send = [&](std::uint64_t channel, nlohmann::ordered_json message) {
    delivered.push_back(std::to_string(channel) + " " + message.dump());
  };
  // Listening answers with the listener's id, which comes back as "id":1 in its messages and is
  // needed to unlisten.
  const auto id =
      run(registry, "plugin:event|listen", {{"event", "saved"}, {"handler", {{"__quillspanChannel", 4}}}}, send);
  ASSERT_TRUE(id.ok()) << id.error();
  // Channel 5 listens to another event; its absence from the expected list shows that delivery
  // goes by event name.
  run(registry, "plugin:event|listen", {{"event", "other"}, {"handler", {{"__quillspanChannel", 5}}}}, send);
  // The emitting calls pass no sender, so messages must travel through the one given when
  // listening.
  run(registry, "plugin:event|emit", {{"event", "saved"}, {"payload", {{"n", 1}}}});
  // The target "document" delivers nothing here, while the label "main", the same text run() puts
  // in its HostCall, reaches the listener with payload 2.
  run(registry, "plugin:event|emit_to", {{"target", "document"}, {"event", "saved"}});
  run(registry, "plugin:event|emit_to", {{"target", {{"label", "main"}}}, {"event", "saved"}, {"payload", 2}});
  run(registry, "plugin:event|unlisten", {{"event", "saved"}, {"eventId", id.value()}});
  // Emitted after unlisten, so it must add no third entry to the list.
  run(registry, "plugin:event|emit", {{"event", "saved"}});
  EXPECT_EQ(delivered, (std::vector<std::string>{R"(4 {"event":"saved","id":1,"payload":{"n":1}})",
                                                 R"(4 {"event":"saved","id":1,"payload":2})"}));
  EXPECT_EQ(run(registry, "plugin:event|listen", {{"event", "a b"}, {"handler", {{"__quillspanChannel", 1}}}}).error(),
            "invalid args `event` for command `plugin:event|listen`: event names may hold only letters, digits, -, /, "
            ": and _");
  // A handler has to be an object naming a channel; a bare number is refused, and the error quotes
  // the value found.
  EXPECT_EQ(run(registry, "plugin:event|listen", {{"event", "x"}, {"handler", 3}}).error(),
            "invalid args `handler` for command `plugin:event|listen`: expected a channel, found the number 3");
}

TEST(AppCommands, ProductFactsAndUnavailableFamilies) {
  HostCommandRegistry registry;
  ResourceTable resources;
  register_app_commands(registry, {"Quillspan", "1.0.19", "com.quillspan.app", "1.0.19"});
  register_resource_commands(registry, resources);
  register_unavailable_commands(registry, "tray", {"new"}, "is not available on this platform");
  // Empty braces make a null json here, not an empty object, so these commands must accept null
  // arguments.
  EXPECT_EQ(run(registry, "plugin:app|name", {}).value(), "Quillspan");
  EXPECT_EQ(run(registry, "plugin:app|identifier", {}).value(), "com.quillspan.app");
  EXPECT_TRUE(run(registry, "plugin:app|bundle_type", {}).value().is_null());
  // The error is the full command name followed by the reason given at registration.
  EXPECT_EQ(run(registry, "plugin:tray|new", {}).error(), "plugin:tray|new is not available on this platform");
  // Closing removes the entry, so the second close with the same rid finds nothing and fails.
  const std::uint64_t rid = resources.add(42);
  EXPECT_TRUE(run(registry, "plugin:resources|close", {{"rid", rid}}).ok());
  EXPECT_EQ(run(registry, "plugin:resources|close", {{"rid", rid}}).error(),
            "No resource with rid " + std::to_string(rid));
}

}  // namespace
}  // namespace quillspan::bridge
