/*
 * Keeps page listeners and host observers by event name, and registers the commands through which
 * pages add, remove and reach them. A listener stores the channel and sender it was registered
 * with, so an emit only walks the list and sends through each match. The command bodies check the
 * event name before they touch the hub, and an `ArgumentError` they throw becomes a rejection in
 * `answer_now`. The hub takes no lock and the commands hold it by reference, so it has to outlive
 * them.
 */
#include "event_commands.h"

#include <algorithm>
#include <cctype>

namespace quillspan::bridge {
namespace {

using commands::CommandResult;

// Event names are limited so that listeners and emits cannot smuggle odd
// texts: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& name) {
  // The empty check is needed because `all_of` is true for an empty range. Taking `unsigned char`
  // keeps `isalnum` defined for bytes above 127, which may be negative as `char`.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::string event_argument(const ArgumentReader& args, const std::string& command) {
  std::string event = args.required_string("event");
  if (!valid_event_name(event))
    throw ArgumentError("invalid args `event` for command `" + command +
                        "`: event names may hold only letters, digits, -, /, : and _");
  return event;
}

}  // namespace

std::uint64_t EventHub::listen(std::string event, std::string window, std::uint64_t channel, ChannelSender send) {
  // Ids start at 1 and only rise, so an id is not given out again after its listener is removed.
  const std::uint64_t id = m_next++;
  m_listeners.push_back({id, std::move(event), std::move(window), channel, std::move(send)});
  return id;
}

bool EventHub::unlisten(const std::string& event, std::uint64_t id) {
  // Both id and event must match, so an id sent with another event's name removes nothing.
  const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                               [&](const Listener& l) { return l.id == id && l.event == event; });
  if (it == m_listeners.end()) return false;
  m_listeners.erase(it);
  return true;
}

void EventHub::emit(const std::string& event, const std::optional<std::string>& target, const nlohmann::json& payload) {
  for (const auto& listener : m_listeners) {
    // Without a target the window test is skipped and listeners in other windows are reached too.
    if (listener.event != event || (target && listener.window != *target)) continue;
    nlohmann::ordered_json message;
    message["event"] = event;
    message["id"] = listener.id;
    message["payload"] = payload;
    listener.send(listener.channel, std::move(message));
  }
}

void EventHub::observe(std::string event, Observer observer) {
  m_observers.emplace_back(std::move(event), std::move(observer));
}

void EventHub::tell_observers(const std::string& event, const std::string& window,
                              const nlohmann::json& payload) const {
  for (const auto& [name, observer] : m_observers)
    if (name == event) observer(window, payload);
}

void register_event_commands(HostCommandRegistry& registry, EventHub& hub) {
  registry.add("plugin:event|listen", answer_now([&hub](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 std::string event = event_argument(args, call.name);
                 const auto channel = channel_id(args.value("handler"));
                 if (!channel)
                   throw ArgumentError("invalid args `handler` for command `" + call.name +
                                       "`: expected a channel, found " + describe_json_kind(args.value("handler")));
                 return CommandResult::success(hub.listen(std::move(event), call.window, *channel, call.send));
               }));
  registry.add("plugin:event|unlisten", answer_now([&hub](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 const std::string event = event_argument(args, call.name);
                 const auto id = static_cast<std::uint64_t>(args.required_number("eventId"));
                 // The result is ignored: removing an unknown or already removed listener also
                 // answers null.
                 hub.unlisten(event, id);
                 return CommandResult::success(nullptr);
               }));
  registry.add("plugin:event|emit", answer_now([&hub](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 const std::string event = event_argument(args, call.name);
                 hub.emit(event, std::nullopt, args.value("payload"));
                 // Observers run after the page listeners have been sent their messages; `emit_to`
                 // below does not call them.
                 hub.tell_observers(event, call.window, args.value("payload"));
                 return CommandResult::success(nullptr);
               }));
  registry.add("plugin:event|emit_to", answer_now([&hub](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 const nlohmann::json& target = args.value("target");
                 std::optional<std::string> label;
                 if (target.is_string())
                   label = target.get<std::string>();
                 else
                   label = string_argument(target, "label");
                 // A target that is neither a string nor an object with a string "label" leaves
                 // `label` empty. Without this check `emit` would take the empty value as no
                 // target and send to every window.
                 if (!label)
                   throw ArgumentError("invalid args `target` for command `" + call.name +
                                       "`: expected a window label, found " + describe_json_kind(target));
                 hub.emit(event_argument(args, call.name), label, args.value("payload"));
                 return CommandResult::success(nullptr);
               }));
}

}  // namespace quillspan::bridge
