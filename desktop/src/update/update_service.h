// The update service: asks the endpoint for a newer release, downloads its
// package with progress events, verifies it and installs it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/outcome.h"
#include "http_client.h"
#include "package_file.h"
#include "release_manifest.h"
#include "status.h"
#include "update_settings.h"

namespace quillspan::update {

// Receives the download's events: {"event": "Started", "data":
// {"contentLength": n or null}}, then {"event": "Progress", "data":
// {"chunkLength": n}} for every piece, then {"event": "Finished"}.
using DownloadEvents = std::function<void(nlohmann::ordered_json event)>;

class UpdateService {
 public:
  // `http` must outlive the service.
  UpdateService(UpdateSettings settings, ProgramLocation location, HttpClient& http);

  // Asks the endpoints in turn until one succeeds: status 204 means no
  // update; another 2xx status brings the manifest, read for this platform;
  // the answer is the manifest when its version is greater than the current
  // one, else nothing. When every endpoint fails, fails with the last one's
  // text: "Could not fetch a valid release JSON from the remote" for any
  // other status, else the transport's or the manifest reader's text.
  commands::Outcome<std::optional<ReleaseManifest>> check() const;

  // Downloads the package of `release` into a file of the data folder's
  // "updates" folder, reporting to `events`. Fails with "Download request
  // failed with status: <status>" for a status outside 200 to 299 (before
  // any event), when the package is larger than the limit, or with the
  // transport's text (a stalled transfer among them).
  commands::Outcome<PackageFile> download(const ReleaseManifest& release, const DownloadEvents& events) const;

  // Verifies `package` against the release's signature with the configured
  // public key and the signature's trusted comment against the release,
  // then installs it into the install folder when its signed version is the
  // offered one and newer than the running and every installed version. One
  // install runs at a time. Fails with the verifier's, the version rules' or
  // the installer's text; nothing is installed then.
  Status install(const ReleaseManifest& release, const PackageFile& package) const;

  // The update object the page receives for `release` held as `rid`:
  // rid, available, currentVersion, version, date, body, rawJson.
  nlohmann::ordered_json describe(std::uint64_t rid, const ReleaseManifest& release) const;

 private:
  commands::Outcome<std::optional<ReleaseManifest>> check_endpoint(const std::string& url_template) const;
  HttpRequest request(std::string url, std::string accept) const;

  UpdateSettings m_settings;
  ProgramLocation m_location;
  HttpClient& m_http;
  mutable std::mutex m_install;
};

}  // namespace quillspan::update
