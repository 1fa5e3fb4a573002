#include "update_service.h"

#include "endpoint_url.h"
#include "folder_install.h"
#include "minisign.h"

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

bool is_success(long status) { return status >= k_success_first && status <= k_success_last; }

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

} // namespace

UpdateService::UpdateService(UpdateSettings settings, ProgramLocation location, HttpClient& http)
    : m_settings(std::move(settings)), m_location(std::move(location)), m_http(http) {}

HttpRequest UpdateService::request(std::string url, std::string accept) const {
  return {std::move(url), std::move(accept), k_agent_prefix + m_settings.current_version, m_settings.ca_file};
}

CheckOutcome UpdateService::check_endpoint(const std::string& url_template) const {
  std::string body;
  const HttpBodyHandler handler{[](long, std::optional<std::uint64_t>) { return true; },
                                [&body](std::string_view piece) { body += piece; }};
  const Outcome<long> status =
      m_http.get(request(fill_endpoint_template(url_template, m_settings.current_version), k_manifest_type), handler);
  if (!status.ok()) return CheckOutcome::failure(status.error());
  if (status.value() == k_no_content) return CheckOutcome::success(std::nullopt);
  if (!is_success(status.value())) return CheckOutcome::failure("Could not fetch a valid release JSON from the remote");

  Outcome<ReleaseManifest> manifest = parse_release_manifest(body, platform_key());
  if (!manifest.ok()) return CheckOutcome::failure(manifest.error());
  const std::optional<SemanticVersion> current = parse_semantic_version(m_settings.current_version);
  if (!current) return CheckOutcome::failure("The current version is not a semantic version: " + m_settings.current_version);
  if (manifest.value().parsed_version <= *current) return CheckOutcome::success(std::nullopt);
  return CheckOutcome::success(std::move(manifest.value()));
}

CheckOutcome UpdateService::check() const {
  CheckOutcome last = CheckOutcome::failure("No update endpoint is configured");
  for (const std::string& endpoint : m_settings.endpoints) {
    last = check_endpoint(endpoint);
    if (last.ok()) return last;
  }
  return last;
}

Outcome<std::string> UpdateService::download(const ReleaseManifest& release, const DownloadEvents& events) const {
  std::string package;
  const HttpBodyHandler handler{
      [&events](long status, std::optional<std::uint64_t> length) {
        if (!is_success(status)) return false;
        events({{"event", "Started"}, {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
        return true;
      },
      [&](std::string_view piece) {
        package += piece;
        events({{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
      }};
  const Outcome<long> status = m_http.get(request(release.url, k_package_type), handler);
  if (!status.ok()) return Outcome<std::string>::failure(status.error());
  if (!is_success(status.value()))
    return Outcome<std::string>::failure("Download request failed with status: " + std::to_string(status.value()));
  events({{"event", "Finished"}});
  return Outcome<std::string>::success(std::move(package));
}

Status UpdateService::install(const ReleaseManifest& release, std::string_view package) const {
  const Outcome<MinisignPublicKey> key = parse_minisign_public_key(m_settings.pubkey);
  if (!key.ok()) return Status::failure(key.error());
  if (Status verified = verify_minisign(package, release.signature, key.value()); !verified.ok()) return verified;
  std::lock_guard lock(m_install);
  return install_package(package, m_location.install_dir, m_location.program.filename().string());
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

} // namespace quillspan::update
