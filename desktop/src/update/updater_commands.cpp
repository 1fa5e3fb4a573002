/*
 * Exposes the update service to the page as commands that run on the worker pool and answer
 * through the call's reply. A check that finds a release stores a PendingUpdate in the resource
 * table and answers with its rid; the other commands look the update up by that rid and run a
 * download, an install or both on it. The package stays in the pending update between a download
 * and a later install, and the busy mark keeps two operations from touching it at once.
 */
#include "updater_commands.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/argument_reader.h"

namespace quillspan::update {
namespace {

using bridge::ArgumentError;
using bridge::ArgumentReader;
using bridge::HostCall;
using commands::CommandResult;

// An update found by a check, held by the page as a rid.
struct PendingUpdate {
  explicit PendingUpdate(ReleaseManifest found) : release(std::move(found)) {}
  // Constant after construction, so operations read it without taking the mutex.
  const ReleaseManifest release;
  std::mutex mutex;  // guards `busy`
  bool busy = false;
  // The downloaded package; touched only by the operation that holds `busy`.
  std::optional<PackageFile> package;
};
using PendingHandle = std::shared_ptr<PendingUpdate>;

// Holds an update's `busy` mark for one operation, if no other holds it.
class BusyClaim {
 public:
  explicit BusyClaim(PendingUpdate& update) : m_update(update) {
    std::lock_guard lock(update.mutex);
    m_claimed = !update.busy;
    // Harmless when another operation holds the mark, as it is already true then; `m_claimed`
    // remembers whose it is.
    update.busy = true;
  }
  ~BusyClaim() {
    // A claim that failed must leave the mark alone, or it would release the update under the
    // operation still running.
    if (!m_claimed) return;
    std::lock_guard lock(m_update.mutex);
    m_update.busy = false;
  }
  BusyClaim(const BusyClaim&) = delete;
  BusyClaim& operator=(const BusyClaim&) = delete;
  bool claimed() const { return m_claimed; }

 private:
  PendingUpdate& m_update;
  bool m_claimed = false;
};

struct Steps {
  bool download = false;
  bool install = false;
};

std::uint64_t rid_argument(const HostCall& call) {
  const double rid = ArgumentReader(call.name, call.args).required_number("rid");
  // Rejects -1 and 1.5, and also NaN, which compares unequal to its own floor.
  if (rid < 0 || rid != std::floor(rid))
    throw ArgumentError("invalid args `rid` for command `" + call.name + "`: expected a whole number, found " +
                        std::to_string(rid));
  return static_cast<std::uint64_t>(rid);
}

std::uint64_t channel_argument(const HostCall& call) {
  const ArgumentReader args(call.name, call.args);
  const std::optional<std::uint64_t> channel = bridge::channel_id(args.value("onEvent"));
  if (!channel)
    throw ArgumentError("invalid args `onEvent` for command `" + call.name + "`: expected a channel, found " +
                        bridge::describe_json_kind(args.value("onEvent")));
  return *channel;
}

// The pointer form of any_cast gives null for an empty value or one of another type, so a rid that
// names some other resource is treated like an unknown one.
PendingHandle find_pending(const bridge::ResourceTable& resources, std::uint64_t rid) {
  const std::any held = resources.get(rid);
  const PendingHandle* pending = std::any_cast<PendingHandle>(&held);
  return pending ? *pending : nullptr;
}

CommandResult run_steps(const HostCall& call, PendingUpdate& pending, const UpdateService& service,
                        std::optional<std::uint64_t> channel, Steps steps) {
  // Held until the function returns, so a combined download and install is one operation and no
  // other can slip in between.
  BusyClaim claim(pending);
  if (!claim.claimed()) return CommandResult::failure("The update is already being downloaded or installed");
  if (steps.download) {
    // `channel` is dereferenced without a test: operation() fills it whenever the download step is
    // set.
    commands::Outcome<PackageFile> package =
        service.download(pending.release, [&](nlohmann::ordered_json event) { call.send(*channel, std::move(event)); });
    if (!package.ok()) return CommandResult::failure(package.error());
    // Replaces a package kept from an earlier download. A failed download returns above and leaves
    // the earlier one in place.
    pending.package.emplace(std::move(package.value()));
  }
  if (steps.install) {
    if (!pending.package) return CommandResult::failure("The update has not been downloaded");
    // The downloaded file goes either way: installed, or refused for good.
    const Status installed = service.install(pending.release, *pending.package);
    pending.package.reset();
    if (!installed.ok()) return CommandResult::failure(installed.error());
  }
  return CommandResult::success(nullptr);
}

bridge::HostCommand operation(bridge::ResourceTable& resources, bridge::WorkerPool& pool,
                              std::shared_ptr<const UpdateService> service, Steps steps) {
  // Arguments and rid are checked before anything is queued, so a bad call is answered at once.
  // The job shares ownership of the pending update and the service, which keeps both alive until
  // it ends; `resources` and `pool` are held by reference.
  return [&resources, &pool, service, steps](HostCall call) {
    std::uint64_t rid = 0;
    std::optional<std::uint64_t> channel;
    try {
      rid = rid_argument(call);
      if (steps.download) channel = channel_argument(call);
    } catch (const ArgumentError& error) {
      return call.reply(CommandResult::failure(error.what()));
    }
    PendingHandle pending = find_pending(resources, rid);
    if (!pending) return call.reply(CommandResult::failure("No pending update with rid " + std::to_string(rid)));
    pool.submit([call = std::move(call), pending, service, channel, steps] {
      call.reply(run_steps(call, *pending, *service, channel, steps));
    });
  };
}

}  // namespace

void register_updater_commands(bridge::HostCommandRegistry& registry, bridge::ResourceTable& resources,
                               bridge::WorkerPool& pool, std::shared_ptr<const UpdateService> service) {
  registry.add("plugin:updater|check", [&resources, &pool, service](HostCall call) {
    pool.submit([call = std::move(call), &resources, service] {
      commands::Outcome<std::optional<ReleaseManifest>> found = service->check();
      if (!found.ok()) return call.reply(CommandResult::failure(found.error()));
      if (!found.value()) return call.reply(CommandResult::success(nullptr));
      // Each check that finds a release makes its own pending update, so two checks give two rids
      // with separate packages and busy marks. Only the service's mutex keeps their installs
      // apart.
      auto pending = std::make_shared<PendingUpdate>(std::move(*found.value()));
      const std::uint64_t rid = resources.add(pending);
      call.reply(CommandResult::success(service->describe(rid, pending->release)));
    });
  });
  registry.add("plugin:updater|download", operation(resources, pool, service, {.download = true}));
  registry.add("plugin:updater|install", operation(resources, pool, service, {.install = true}));
  registry.add("plugin:updater|download_and_install",
               operation(resources, pool, service, {.download = true, .install = true}));
}

}  // namespace quillspan::update
