// The event family: page listeners on named events, and emits that reach
// them through their channels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_commands.h"

namespace quillspan::bridge {

// The listeners of all windows. Used on the main thread only.
class EventHub {
 public:
  // Adds a listener of `event` in `window` whose messages go to `channel`.
  // Answers its id.
  std::uint64_t listen(std::string event, std::string window, std::uint64_t channel, ChannelSender send);
  // Removes listener `id` of `event`; false when there is none.
  bool unlisten(const std::string& event, std::uint64_t id);
  // Sends {"event", "id", "payload"} to every listener of `event`, or only to
  // those of the window `target` when one is given.
  void emit(const std::string& event, const std::optional<std::string>& target, const nlohmann::json& payload);

  // The host's own listeners: `observer` hears every `event` that a page
  // emits to all ("plugin:event|emit"), with the emitting window's label.
  // The page reaches them only through the bridge's checks and the access
  // table, like every other command.
  using Observer = std::function<void(const std::string& window, const nlohmann::json& payload)>;
  void observe(std::string event, Observer observer);
  void tell_observers(const std::string& event, const std::string& window, const nlohmann::json& payload) const;

 private:
  struct Listener {
    std::uint64_t id;
    std::string event;
    std::string window;
    std::uint64_t channel;
    ChannelSender send;
  };
  std::uint64_t m_next = 1;
  std::vector<Listener> m_listeners;
  std::vector<std::pair<std::string, Observer>> m_observers;
};

// plugin:event|listen {"event", "handler": channel} (answers the id),
// unlisten {"event", "eventId"}, emit {"event", "payload"?} and
// emit_to {"target", "event", "payload"?} (target: a window label, or an
// object with "label").
void register_event_commands(HostCommandRegistry& registry, EventHub& hub);

}  // namespace quillspan::bridge
