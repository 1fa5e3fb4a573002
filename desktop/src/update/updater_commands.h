// The update service's host commands.
#pragma once

#include <memory>

#include "bridge/app_commands.h"
#include "bridge/host_commands.h"
#include "bridge/worker_pool.h"
#include "update_service.h"

namespace quillspan::update {

// Registers, each running its network and disk work on `pool`:
// - plugin:updater|check: answers null, or the update object
//   (`UpdateService::describe`) whose rid names the pending update in
//   `resources`;
// - plugin:updater|download {"rid", "onEvent": a channel}: downloads the
//   package, sending the events to the channel, and keeps it;
// - plugin:updater|install {"rid"}: verifies and installs the kept package;
// - plugin:updater|download_and_install {"rid", "onEvent"}: both.
// They answer null or the service's error text; an unknown rid, a missing
// download or a second operation on an update that is busy fails with a
// text saying so. `resources` and `pool` must outlive every call.
void register_updater_commands(bridge::HostCommandRegistry& registry, bridge::ResourceTable& resources,
                               bridge::WorkerPool& pool, std::shared_ptr<const UpdateService> service);

}  // namespace quillspan::update
