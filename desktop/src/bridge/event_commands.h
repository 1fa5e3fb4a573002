// The event family: page listeners on named events, and emits that reach
// them through their channels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
};

// plugin:event|listen {"event", "handler": channel} (answers the id),
// unlisten {"event", "eventId"}, emit {"event", "payload"?} and
// emit_to {"target", "event", "payload"?} (target: a window label, or an
// object with "label").
void register_event_commands(HostCommandRegistry& registry, EventHub& hub);

}  // namespace quillspan::bridge
