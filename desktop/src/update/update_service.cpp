/*
 * Finds a newer release at the configured endpoints, fetches its package into the data folder and
 * installs it once its signature and version are accepted. check() yields a manifest, which the
 * caller passes to download() and then, with the resulting file, to install(); the service itself
 * keeps no release between these calls. Both kinds of transfer hand the HTTP client two handlers,
 * one for the status and length and one for each piece of the body, and a handler ends the
 * transfer by returning false. Installs share a mutex, while checks and downloads take no lock
 * here.
 */
#include "update_service.h"

#include "endpoint_url.h"
#include "folder_install.h"
#include "minisign.h"
#include "package_version.h"

namespace quillspan::update {
namespace {

using commands::Outcome;
using json = nlohmann::ordered_json;
using CheckOutcome = Outcome<std::optional<ReleaseManifest>>;

constexpr long k_no_content = 204;
constexpr long k_success_first = 200;
constexpr long k_success_last = 299;
constexpr const char* k_manifest_type = "application/json";
constexpr const char* k_package_type = "application/octet-stream";
constexpr const char* k_agent_prefix = "Quillspan-Updater/";

bool is_success(long status) {
  return status >= k_success_first && status <= k_success_last;
}

// An absent text becomes an explicit null, so the key stays present in the object the page
// receives.
json optional_text(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

}  // namespace

UpdateService::UpdateService(UpdateSettings settings, ProgramLocation location, HttpClient& http)
    : m_settings(std::move(settings)), m_location(std::move(location)), m_http(http) {}

HttpRequest UpdateService::request(std::string url, std::string accept) const {
  return {std::move(url),
          std::move(accept),
          k_agent_prefix + m_settings.current_version,
          m_settings.ca_file,
          m_settings.limits.connect_timeout_seconds,
          m_settings.limits.stall_seconds};
}

CheckOutcome UpdateService::check_endpoint(const std::string& url_template) const {
  std::string body;
  const std::uint64_t limit = m_settings.limits.manifest_max_bytes;
  const std::string too_large = "The release JSON from the remote is larger than " + size_text(limit);
  bool over = false;
  const HttpBodyHandler handler{[&](long status, std::optional<std::uint64_t> length) {
                                  // An error status passes here whatever its length, so that it
                                  // can be reported as a failed fetch; its body still counts
                                  // against the limit below.
                                  over = is_success(status) && length && *length > limit;
                                  return !over;
                                },
                                [&](std::string_view piece) {
                                  // The announced length may be missing or wrong, so the bytes
                                  // received are counted too. With a limit of 65536, a body of
                                  // 65000 and a piece of 600 make 65600, and the piece is dropped
                                  // whole.
                                  over = body.size() + piece.size() > limit;
                                  if (!over) body += piece;
                                  return !over;
                                }};
  const Outcome<long> status =
      m_http.get(request(fill_endpoint_template(url_template, m_settings.current_version), k_manifest_type), handler);
  // Tested before the transport's outcome, so that a transfer ended by the handlers is reported by
  // its size, whatever get() returns for it.
  if (over) return CheckOutcome::failure(too_large);
  if (!status.ok()) return CheckOutcome::failure(status.error());
  // Must come before the 2xx test: 204 lies in that range, and its missing body would otherwise be
  // parsed as a manifest.
  if (status.value() == k_no_content) return CheckOutcome::success(std::nullopt);
  if (!is_success(status.value())) return CheckOutcome::failure("Could not fetch a valid release JSON from the remote");

  Outcome<ReleaseManifest> manifest = parse_release_manifest(body, platform_key());
  if (!manifest.ok()) return CheckOutcome::failure(manifest.error());
  const std::optional<SemanticVersion> current = parse_semantic_version(m_settings.current_version);
  if (!current)
    return CheckOutcome::failure("The current version is not a semantic version: " + m_settings.current_version);
  // An equal version counts as no update. From 1.0.19, a manifest of 1.0.19 or 1.0.19+5 yields
  // nothing, since build metadata is ignored, while 1.0.20-beta is offered.
  if (manifest.value().parsed_version <= *current) return CheckOutcome::success(std::nullopt);
  return CheckOutcome::success(std::move(manifest.value()));
}

// The first endpoint that answers ends the search, even when its answer is that there is no
// update; later ones are not asked for something newer. With an empty list the initial failure is
// returned.
CheckOutcome UpdateService::check() const {
  CheckOutcome last = CheckOutcome::failure("No update endpoint is configured");
  for (const std::string& endpoint : m_settings.endpoints) {
    last = check_endpoint(endpoint);
    if (last.ok()) return last;
  }
  return last;
}

Outcome<PackageFile> UpdateService::download(const ReleaseManifest& release, const DownloadEvents& events) const {
  // An empty folder would turn the path below into a relative "updates", placed wherever the
  // process happens to run.
  if (m_settings.data_folder.empty())
    return Outcome<PackageFile>::failure("Cannot download the update: the application has no data folder");
  Outcome<PackageFile> made = PackageFile::create(m_settings.data_folder / "updates");
  if (!made.ok()) return made;
  PackageFile package = std::move(made.value());
  const std::uint64_t limit = m_settings.limits.package_max_bytes;
  std::string refusal;  // why the handlers ended the transfer
  const HttpBodyHandler handler{
      [&](long status, std::optional<std::uint64_t> length) {
        // Leaves `refusal` empty, so the message is chosen from the transfer's outcome below, and
        // no event has been sent yet.
        if (!is_success(status)) return false;
        if (length && *length > limit) {
          refusal = "The update package is larger than the limit of " + size_text(limit);
          return false;
        }
        events({{"event", "Started"}, {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
        return true;
      },
      [&](std::string_view piece) {
        // Checked before writing, so the file does not grow past the limit even when the server
        // gave no length.
        if (package.size() + piece.size() > limit) {
          refusal = "The update package is larger than the limit of " + size_text(limit);
          return false;
        }
        if (Status written = package.append(piece); !written.ok()) {
          refusal = written.error();
          return false;
        }
        // Sent after the piece is written, so the sum of the chunk lengths is what the file has
        // taken in.
        events({{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
        return true;
      }};
  const Outcome<long> status = m_http.get(request(release.url, k_package_type), handler);
  // The handlers' own reason comes first, because the transport knows at most that the transfer
  // was ended.
  if (!refusal.empty()) return Outcome<PackageFile>::failure(refusal);
  if (!status.ok()) return Outcome<PackageFile>::failure(status.error());
  if (!is_success(status.value()))
    return Outcome<PackageFile>::failure("Download request failed with status: " + std::to_string(status.value()));
  // "Finished" waits for this, so the page is not told of a complete download whose file could not
  // be finished.
  if (Status finished = package.finish(); !finished.ok()) return Outcome<PackageFile>::failure(finished.error());
  events({{"event", "Finished"}});
  return Outcome<PackageFile>::success(std::move(package));
}

// The checks run from the outside in: the signature over the package file, the trusted comment
// against the offered version and platform, then the version found inside the unpacked package.
// The package is not unpacked until the first two have passed.
Status UpdateService::install(const ReleaseManifest& release, const PackageFile& package) const {
  const Outcome<MinisignPublicKey> key = parse_minisign_public_key(m_settings.pubkey);
  if (!key.ok()) return Status::failure(key.error());
  if (Status verified = verify_minisign_file(package.path(), release.signature, key.value()); !verified.ok())
    return verified;
  // Verified above, so it parses; its trusted comment is covered by the key.
  const Outcome<MinisignSignature> signature = parse_minisign_signature(release.signature);
  if (Status agreed = check_trusted_comment(signature.value().trusted_comment, release.version, platform_key());
      !agreed.ok())
    return agreed;

  // Taken before the installed version is read, so that a second install sees the version recorded
  // by the first and cannot compare against an outdated floor.
  std::lock_guard lock(m_install);
  const VersionFloor floor{m_settings.current_version, read_installed_version(m_settings.data_folder)};
  std::string installed_version;
  // Handed to the installer, which calls it with the unpacked folder; a failure refuses the
  // package. It also notes the package's own version text, which is recorded once the install has
  // succeeded.
  const PackageCheck check_version = [&](const std::filesystem::path& unpacked) {
    const Outcome<SignedVersion> version = read_package_version(unpacked);
    if (!version.ok()) return Status::failure(version.error());
    installed_version = version.value().text;
    return check_package_version(version.value(), release.version, floor);
  };
  const InstallTarget target{m_location.install_dir, m_location.program.filename().string(), m_settings.identifier};
  if (Status installed = install_package(package.path(), target, check_version); !installed.ok()) return installed;
  // The install is done; a record that cannot be written only weakens the
  // check against a later replay, so it does not undo the install.
  (void)record_installed_version(m_settings.data_folder, installed_version);
  return done();
}

json UpdateService::describe(std::uint64_t rid, const ReleaseManifest& release) const {
  return {{"rid", rid},
          {"available", true},
          {"currentVersion", m_settings.current_version},
          {"version", release.version},
          {"date", optional_text(release.pub_date)},
          {"body", optional_text(release.notes)},
          {"rawJson", release.raw}};
}

}  // namespace quillspan::update
