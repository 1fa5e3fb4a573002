/*
 * Registers handlers for host commands that are answered from data held in memory, and keeps the
 * numbered resource table that one of them closes entries in. Handlers that take arguments read
 * them with ArgumentReader, whose ArgumentError leaves the handler as an exception. The app
 * handlers own or share what they capture, but the resource handler keeps a reference, so the
 * ResourceTable must outlive the registered command.
 */
#include "app_commands.h"

#include <memory>
#include <set>

#include "argument_reader.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;

std::uint64_t rid_argument(const HostCall& call) {
  const double rid = ArgumentReader(call.name, call.args).required_number("rid");
  // Checked before the cast, since converting a double of -1 or below to an unsigned type is
  // undefined. A fraction is cut off: 3.7 reads as 3.
  if (rid < 0) throw ArgumentError("invalid args `rid` for command `" + call.name + "`: negative");
  return static_cast<std::uint64_t>(rid);
}

}  // namespace

std::uint64_t ResourceTable::add(std::any resource) {
  std::lock_guard lock(m_mutex);
  // Numbers start at 1 and are not given out again after a close, so an old rid cannot reach a
  // newer resource.
  const std::uint64_t rid = m_next++;
  m_resources.emplace(rid, std::move(resource));
  return rid;
}

std::any ResourceTable::get(std::uint64_t rid) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_resources.find(rid);
  // The std::any is copied under the lock, so a concurrent close cannot remove it during the copy,
  // and the caller's copy outlives the entry.
  return it == m_resources.end() ? std::any() : it->second;
}

bool ResourceTable::close(std::uint64_t rid) {
  std::lock_guard lock(m_mutex);
  // The stored object is destroyed while the mutex is held, so its destructor must not call back
  // into this table.
  return m_resources.erase(rid) > 0;
}

void register_app_commands(HostCommandRegistry& registry, const AppInfo& info) {
  const auto constant = [&](const char* command, nlohmann::ordered_json value) {
    // The value is captured by copy because the handler runs after this function, and perhaps
    // `info`, is gone.
    registry.add(std::string("plugin:app|") + command,
                 answer_now([value](const HostCall&) { return CommandResult::success(value); }));
  };
  constant("version", info.version);
  constant("name", info.name);
  constant("identifier", info.identifier);
  constant("bundle_type", nullptr);
  constant("host_version", info.host_version);

  // Shared ownership keeps the set alive for both handlers below once this function has returned.
  auto listeners = std::make_shared<std::set<std::uint64_t>>();
  auto next_id = std::make_shared<std::uint64_t>(1);
  registry.add("plugin:app|register_listener", answer_now([listeners, next_id](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 // Called only for its check: a missing or non-string "event" throws before a
                 // number is used up.
                 args.required_string("event");
                 const std::uint64_t id = (*next_id)++;
                 listeners->insert(id);
                 return CommandResult::success(id);
               }));
  registry.add("plugin:app|remove_listener", answer_now([listeners](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 args.required_string("event");
                 const auto id = static_cast<std::uint64_t>(args.required_number("id"));
                 if (listeners->erase(id) == 0)
                   return CommandResult::failure("No app listener with id " + std::to_string(id));
                 return CommandResult::success(nullptr);
               }));
}

void register_resource_commands(HostCommandRegistry& registry, ResourceTable& resources) {
  registry.add("plugin:resources|close", answer_now([&resources](const HostCall& call) {
                 const std::uint64_t rid = rid_argument(call);
                 if (!resources.close(rid))
                   return CommandResult::failure("No resource with rid " + std::to_string(rid));
                 return CommandResult::success(nullptr);
               }));
}

void register_unavailable_commands(HostCommandRegistry& registry, const std::string& family,
                                   const std::vector<std::string>& commands, const std::string& reason) {
  for (const auto& command : commands) {
    const std::string name = "plugin:" + family + "|" + command;
    // The text is composed once, at registration, and the handler answers with it without looking
    // at the arguments.
    registry.add(name, [text = name + " " + reason](HostCall call) { call.reply(CommandResult::failure(text)); });
  }
}

}  // namespace quillspan::bridge
