// Host commands that need no platform service: the app family (product
// facts and app-event listeners), the resources family and the families
// that have no meaning on this platform.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host_commands.h"

namespace quillspan::bridge {

struct AppInfo {
  std::string name;        // "Quillspan"
  std::string version;     // "1.0.19"
  std::string identifier;  // "com.quillspan.app"
  std::string host_version;
};

// Objects the page holds by number ("rid"): images and the like.
class ResourceTable {
 public:
  std::uint64_t add(std::any resource);
  // The resource `rid`, or an empty value when there is none.
  std::any get(std::uint64_t rid) const;
  // Removes `rid`; false when there was none.
  bool close(std::uint64_t rid);

 private:
  mutable std::mutex m_mutex;
  std::uint64_t m_next = 1;
  std::map<std::uint64_t, std::any> m_resources;
};

// plugin:app|version, name, identifier, bundle_type (null: the program is not
// installed from a package it knows), host_version, register_listener and
// remove_listener (app events are never raised on this platform, so a
// listener is kept but never called).
void register_app_commands(HostCommandRegistry& registry, const AppInfo& info);

// plugin:resources|close {"rid"}: drops the resource; an unknown rid fails.
void register_resource_commands(HostCommandRegistry& registry, ResourceTable& resources);

// Registers every `commands` of `family` to fail with
// "plugin:<family>|<command> <reason>".
void register_unavailable_commands(HostCommandRegistry& registry, const std::string& family,
                                   const std::vector<std::string>& commands, const std::string& reason);

}  // namespace quillspan::bridge
