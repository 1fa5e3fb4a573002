/*
 * Drives the updater from the release check through download to install, with canned HTTP answers
 * in place of a network. A test puts responses for exact URLs into a fake client, builds a service
 * over that client and a temporary data folder, then compares results, recorded requests and files
 * on disk. The version rules are also called directly, without a service. The install tests go
 * furthest: they pack and sign real archives with command-line tools and let the service replace a
 * small program folder. State passes between two services in one test only through the shared fake
 * client and folders, so the order of installs within a test matters.
 */
#include "update/update_service.h"

#include <map>
#include <optional>

#include "update/endpoint_url.h"
#include "update/package_version.h"
#include "update/semantic_version.h"
#include "update_test_support.h"

namespace quillspan::update {
namespace {

using commands::Outcome;
using nlohmann::ordered_json;

// Placeholders stand in double braces. With version 1.0.19 on Linux the service turns this into
// `k_filled`.
constexpr const char* k_endpoint =
    "https://updates.test/api/desktop/update/{{target}}/{{current_version}}?bundle_type={{bundle_type}}";
// Doubles as the lookup key in `FakeHttp`, so an endpoint filled in any other way ends in "no
// route to ..." rather than in a wrong answer. `{{bundle_type}}` stays as written because the
// service does not fill it.
constexpr const char* k_filled = "https://updates.test/api/desktop/update/linux/1.0.19?bundle_type={{bundle_type}}";
constexpr const char* k_package_url = "https://updates.test/quillspan.tar.gz";

// Tests fill this by position as {status, pieces, content_length, transport_error}, so the field
// order must not change. `content_length` is independent of the pieces: leaving it out plays a
// server that declares no length.
struct FakeResponse {
  long status = 200;
  std::vector<std::string> pieces;
  std::optional<std::uint64_t> content_length;
  std::string transport_error;  // not empty: the request fails with it
};

// Answers each URL with its canned response and records the requests.
class FakeHttp final : public HttpClient {
 public:
  // An unknown URL or a transport error fails before any handler runs. Otherwise a false from
  // `on_headers` skips the body, and a false from `on_piece` drops the remaining pieces. Both
  // still end in success with the status, so the caller has to remember for itself that it refused
  // the transfer.
  Outcome<long> get(const HttpRequest& request, const HttpBodyHandler& handler) override {
    // Recorded before the lookup, so requests that fail are counted too.
    requests.push_back(request);
    const auto it = responses.find(request.url);
    if (it == responses.end()) return Outcome<long>::failure("no route to " + request.url);
    const FakeResponse& response = it->second;
    if (!response.transport_error.empty()) return Outcome<long>::failure(response.transport_error);
    if (handler.on_headers(response.status, response.content_length))
      for (const std::string& piece : response.pieces)
        if (!handler.on_piece(piece)) break;
    return Outcome<long>::success(response.status);
  }

  // Answers are not used up: one stays in place for repeated requests until a test overwrites it.
  std::map<std::string, FakeResponse> responses;
  std::vector<HttpRequest> requests;
};

class UpdateServiceTest : public ::testing::Test {
 protected:
  // Each call builds a new service at running version 1.0.19, yet all of them use the fixture's
  // `m_http` and data folder. A test can therefore change the canned answer between calls and read
  // the requests afterwards.
  UpdateService service(std::vector<std::string> endpoints = {k_endpoint}, TransferLimits limits = {}) {
    return UpdateService(
        {std::move(endpoints), "", "/tmp/test-ca.pem", "", "1.0.19", "com.quillspan.app", m_data.path(), limits},
        {"/opt/quillspan", "/opt/quillspan/quillspan"}, m_http);
  }
  // Sends the body as one piece with its true length declared. Tests that need several pieces or
  // no length assign to `m_http.responses` directly.
  void answer(const std::string& url, long status, const std::string& body) {
    m_http.responses[url] = {status, {body}, body.size(), ""};
  }
  // Reaches only services that use the default endpoint and version, since it answers at
  // `k_filled`.
  void manifest(const ordered_json& body) { answer(k_filled, 200, body.dump()); }

  FakeHttp m_http;
  testing::TempFolder m_data;
};

TEST_F(UpdateServiceTest, AsksTheFilledEndpointForJsonOverTheConfiguredCa) {
  // A 204 counts as a successful check, so the result is ok but holds no release.
  answer(k_filled, 204, "");
  const auto result = service().check();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FALSE(result.value().has_value()) << "no content means no update";
  ASSERT_EQ(m_http.requests.size(), 1u);
  EXPECT_EQ(m_http.requests[0].url, k_filled);
  EXPECT_EQ(m_http.requests[0].accept, "application/json");
  EXPECT_EQ(m_http.requests[0].user_agent, "Quillspan-Updater/1.0.19");
  EXPECT_EQ(m_http.requests[0].ca_file, "/tmp/test-ca.pem");
}

// `target`, `arch` and `current_version` are filled both in plain braces and as %7B%7B...%7D%7D,
// wherever they occur. `bundle_type` is left alone in both spellings. The expected text names
// linux and x86_64, so it holds only for a build for that platform.
TEST_F(UpdateServiceTest, FillsPlainAndPercentEncodedPlaceholders) {
  EXPECT_EQ(fill_endpoint_template("https://u.test/{{target}}/%7B%7Barch%7D%7D/{{arch}}/%7B%7Bcurrent_version%7D%7D"
                                   "?b={{bundle_type}}&c=%7B%7Bbundle_type%7D%7D&t=%7B%7Btarget%7D%7D",
                                   "2.0.0-rc.1"),
            "https://u.test/linux/x86_64/x86_64/2.0.0-rc.1?b={{bundle_type}}&c=%7B%7Bbundle_type%7D%7D&t=linux");
}

TEST_F(UpdateServiceTest, OffersOnlyNewerVersionsInSemanticOrder) {
  // Numbers compare as numbers, so 1.0.9 is below 1.0.19. Build metadata carries no weight, which
  // makes 1.0.19+build.7 equal to the running version and not an offer. A pre-release ranks below
  // its own release but above earlier ones: 1.0.20-rc.1 is offered, 1.0.19-rc.1 is not.
  const std::pair<const char*, bool> cases[] = {
      {"1.0.20", true}, {"1.1.0", true},           {"2.0.0-alpha", true}, {"1.0.19", false},
      {"1.0.9", false}, {"1.0.19+build.7", false}, {"1.0.20-rc.1", true}, {"1.0.19-rc.1", false},
  };
  for (const auto& [version, newer] : cases) {
    manifest({{"version", version}, {"url", k_package_url}, {"signature", "c2ln"}});
    const auto result = service().check();
    ASSERT_TRUE(result.ok()) << version << ": " << result.error();
    EXPECT_EQ(result.value().has_value(), newer) << version;
  }
  // Dereferences both parse results unchecked, so pass only texts that are valid semantic
  // versions.
  const auto order = [](const char* a, const char* b) {
    return *parse_semantic_version(a) < *parse_semantic_version(b);
  };
  // When all shared identifiers are equal, the longer pre-release is the higher one.
  EXPECT_TRUE(order("1.0.0-alpha", "1.0.0-alpha.1"));
  EXPECT_TRUE(order("1.0.0-alpha.beta", "1.0.0-beta"));
  // Numeric identifiers compare by value, 2 < 11; compared as text, "11" would come first.
  EXPECT_TRUE(order("1.0.0-beta.2", "1.0.0-beta.11"));
  EXPECT_TRUE(order("1.0.0-rc.1", "1.0.0"));
  // A numeric identifier ranks below an alphanumeric one.
  EXPECT_TRUE(order("1.0.0-1", "1.0.0-a"));
  // Parsing is strict: three numbers are required, leading zeros are refused in the core and in
  // numeric pre-release identifiers, and a "v", a leading space or an empty suffix after "-" or
  // "+" makes the text invalid.
  for (const char* bad : {"1.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", " 1.0.0", "1.0.0+"})
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
}

TEST_F(UpdateServiceTest, DescribesTheUpdateWithThePlatformEntryAndTheWholeManifest) {
  // The other platform's entry comes first, so taking the first entry instead of looking up
  // linux-x86_64 would yield the wrong URL and signature.
  const ordered_json body = {{"version", "1.0.20"},
                             {"notes", "Faster export"},
                             {"pub_date", "2026-12-01T10:00:00Z"},
                             {"platforms",
                              {{"darwin-x86_64", {{"url", "https://elsewhere.test/mac.tar.gz"}, {"signature", "bWFj"}}},
                               {"linux-x86_64", {{"url", k_package_url}, {"signature", "bGludXg="}}}}}};
  manifest(body);
  const UpdateService updates = service();
  const auto result = updates.check();
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(result.value().has_value());
  EXPECT_EQ(result.value()->url, k_package_url);
  EXPECT_EQ(result.value()->signature, "bGludXg=");
  // Comparing the dumped text makes key order part of the check, which is why `ordered_json` is
  // used on both sides. `rawJson` must return the whole manifest, the other platform's entry
  // included.
  EXPECT_EQ(updates.describe(7, *result.value()).dump(), ordered_json({{"rid", 7},
                                                                       {"available", true},
                                                                       {"currentVersion", "1.0.19"},
                                                                       {"version", "1.0.20"},
                                                                       {"date", "2026-12-01T10:00:00Z"},
                                                                       {"body", "Faster export"},
                                                                       {"rawJson", body}})
                                                             .dump());
  // Without a `platforms` object, `url` and `signature` are read from the top level.
  manifest({{"version", "1.0.20"}, {"url", k_package_url}, {"signature", "c2ln"}});
  const auto bare = updates.check();
  ASSERT_TRUE(bare.ok() && bare.value().has_value());
  const ordered_json described = updates.describe(1, *bare.value());
  // `described` is const, and `operator[]` on a const JSON object requires the key to exist.
  // Missing notes and dates must thus appear as explicit nulls, not as absent keys.
  EXPECT_TRUE(described["date"].is_null());
  EXPECT_TRUE(described["body"].is_null());
}

TEST_F(UpdateServiceTest, ReportsBadAnswersWithTheirTexts) {
  // Once `platforms` is present it has to contain this platform. A null `signature` is reported
  // like an absent one, while a present field of the wrong type, such as `notes` as 5, gets an
  // error of its own and is not ignored.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"version": "1.0.20", "platforms": {"darwin-x86_64": {"url": "u", "signature": "s"}}})",
       "the platform `linux-x86_64` was not found on the response `platforms` object"},
      {R"({"version": "1.0.20", "platforms": {"linux-x86_64": {"signature": "s"}}})",
       "the `url` field was not set on the updater response"},
      {R"({"version": "1.0.20", "url": "u"})", "the `signature` field was not set on the updater response"},
      {R"({"version": "1.0.20", "url": "u", "signature": null})",
       "the `signature` field was not set on the updater response"},
      {R"({"url": "u", "signature": "s"})", "the release JSON has no `version` field"},
      {R"({"version": "latest", "url": "u", "signature": "s"})",
       "the `version` field of the release JSON is not a semantic version: latest"},
      {R"({"version": "1.0.20", "notes": 5, "url": "u", "signature": "s"})",
       "the `notes` field of the release JSON must be a string, not number"},
      {R"(["1.0.20"])", "the release JSON must be an object, not array"},
  };
  for (const auto& [body, error] : cases) {
    answer(k_filled, 200, body);
    const auto result = service().check();
    ASSERT_FALSE(result.ok()) << body;
    EXPECT_EQ(result.error(), error) << body;
  }
  answer(k_filled, 200, "{\"version\": ");
  // Only the start of the JSON library's message is compared, since the rest describes the
  // position and context of the parse error.
  EXPECT_TRUE(service().check().error().starts_with("[json.exception.parse_error.101]"));
  answer(k_filled, 404, "{}");
  EXPECT_EQ(service().check().error(), "Could not fetch a valid release JSON from the remote");
  // Sets just this field and leaves the 404 entry in place; the fake looks at `transport_error`
  // first, so the status no longer matters.
  m_http.responses[k_filled].transport_error = "Connection refused";
  EXPECT_EQ(service().check().error(), "Connection refused");
  // The braces pass an empty endpoint list, which replaces the default argument.
  EXPECT_EQ(service({}).check().error(), "No update endpoint is configured");
}

// The 500 is not final while another endpoint remains. The 204 from the second then settles the
// check, so the first failure does not surface in the result.
TEST_F(UpdateServiceTest, TriesTheNextEndpointWhenOneFails) {
  answer("https://first.test/", 500, "");
  answer(k_filled, 204, "");
  const auto result = service({"https://first.test/", k_endpoint}).check();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(m_http.requests.size(), 2u);
}

TEST_F(UpdateServiceTest, DownloadReportsStartedProgressAndFinished) {
  ReleaseManifest release;
  release.url = k_package_url;
  // The two pieces are 3 and 5 bytes long, together the declared 8, and those numbers return in
  // the Progress events.
  m_http.responses[k_package_url] = {200, {"abc", "defgh"}, 8, ""};
  std::vector<std::string> events;
  const auto bytes = service().download(release, [&](ordered_json event) { events.push_back(event.dump()); });
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(testing::read_file(bytes.value().path()), "abcdefgh");
  EXPECT_EQ(bytes.value().path().parent_path(), std::filesystem::path(m_data.path()) / "updates");
  // `back()` is the download's own request, which asks for binary content where the check asks for
  // JSON.
  EXPECT_EQ(m_http.requests.back().accept, "application/octet-stream");
  EXPECT_EQ(events,
            (std::vector<std::string>{R"({"event":"Started","data":{"contentLength":8}})",
                                      R"({"event":"Progress","data":{"chunkLength":3}})",
                                      R"({"event":"Progress","data":{"chunkLength":5}})", R"({"event":"Finished"})"}));

  events.clear();
  // With no declared length, `contentLength` is still sent, as null, so a listener can rely on the
  // key.
  m_http.responses[k_package_url] = {200, {"x"}, std::nullopt, ""};
  ASSERT_TRUE(service().download(release, [&](ordered_json event) { events.push_back(event.dump()); }).ok());
  EXPECT_EQ(events.front(), R"({"event":"Started","data":{"contentLength":null}})");

  events.clear();
  // The status is judged before Started is sent, so a refused request leaves the listener without
  // any event and the error body is not reported as progress.
  m_http.responses[k_package_url] = {403, {"denied"}, 6, ""};
  EXPECT_EQ(service().download(release, [&](ordered_json event) { events.push_back(event.dump()); }).error(),
            "Download request failed with status: 403");
  EXPECT_TRUE(events.empty());
}

TEST_F(UpdateServiceTest, InstallWithoutAConfiguredKeyInstallsNothing) {
  ReleaseManifest release;
  release.signature = "c2ln";
  Outcome<PackageFile> package = PackageFile::create(m_data.file("updates"));
  ASSERT_TRUE(package.ok()) << package.error();
  EXPECT_EQ(service().install(release, package.value()).error(), "No update public key is configured");
}

TEST_F(UpdateServiceTest, ManifestsAndPackagesAreBounded) {
  const TransferLimits limits{.manifest_max_bytes = 16, .package_max_bytes = 8};
  // One byte over the manifest limit of 16.
  const std::string big(17, ' ');
  // Too large by its length, and too large in pieces with no length given.
  m_http.responses[k_filled] = {200, {big}, big.size(), ""};
  EXPECT_EQ(service({k_endpoint}, limits).check().error(), "The release JSON from the remote is larger than 16 bytes");
  // The first two pieces are 11 and 9 bytes and form a complete JSON object of 20 bytes. The limit
  // is crossed in the second piece, so the refusal comes from counting received bytes and not from
  // a parse error.
  m_http.responses[k_filled] = {200, {"{\"version\":", "\"1.0.20\"}", "       "}, std::nullopt, ""};
  EXPECT_EQ(service({k_endpoint}, limits).check().error(), "The release JSON from the remote is larger than 16 bytes");

  ReleaseManifest release;
  release.url = k_package_url;
  std::vector<std::string> events;
  // Keeps only the event's name; `at` throws if an event has none.
  const auto record = [&](ordered_json event) { events.push_back(event.at("event")); };
  m_http.responses[k_package_url] = {200, {"123456789"}, 9, ""};
  EXPECT_EQ(service({k_endpoint}, limits).download(release, record).error(),
            "The update package is larger than the limit of 8 bytes");
  EXPECT_TRUE(events.empty()) << "refused on its length, before it started";
  // 4 + 4 reaches the limit of 8 exactly and is still accepted, so two Progress events go out. The
  // ninth byte is refused before it is reported.
  m_http.responses[k_package_url] = {200, {"1234", "5678", "9"}, std::nullopt, ""};
  EXPECT_EQ(service({k_endpoint}, limits).download(release, record).error(),
            "The update package is larger than the limit of 8 bytes");
  EXPECT_EQ(events, (std::vector<std::string>{"Started", "Progress", "Progress"}));
  // Nothing of a refused download stays on disk.
  EXPECT_TRUE(std::filesystem::is_empty(m_data.file("updates")));
  EXPECT_EQ(size_text(512 * k_mib), "512 MiB");
}

TEST(PackageVersionRules, TheSignedVersionMustBeTheOfferedOneAndNewerThanAnyBefore) {
  // Pairs the text with its parsed form; the text must be valid, as the parse result is
  // dereferenced unchecked.
  const auto version = [](const char* text) { return SignedVersion{text, *parse_semantic_version(text)}; };
  struct Case {
    const char* package;
    const char* offered;
    // Holds the running version first, then the version installed before, if there is one. A
    // package has to be newer than both.
    VersionFloor floor;
    const char* error;  // empty: accepted
  };
  // The match with the offer is checked ahead of the floor: 1.0.3 offered as 99.0.0 is also older
  // than 1.0.19, yet the mismatch is what gets reported. Equal to the running version is not
  // newer. In the last case 1.0.20 passes the running 1.0.19 but fails against the recorded
  // 1.0.21.
  const Case cases[] = {
      {"1.0.20", "1.0.20", {"1.0.19", std::nullopt}, ""},
      {"1.0.20", "1.0.20", {"1.0.19", "1.0.19"}, ""},
      {"1.0.3",
       "99.0.0",
       {"1.0.19", std::nullopt},
       "The update package is version 1.0.3, not the offered version 99.0.0"},
      {"1.0.18",
       "1.0.18",
       {"1.0.19", std::nullopt},
       "The update package's version 1.0.18 is not newer than the running version 1.0.19"},
      {"1.0.19",
       "1.0.19",
       {"1.0.19", std::nullopt},
       "The update package's version 1.0.19 is not newer than the running version 1.0.19"},
      {"1.0.20",
       "1.0.20",
       {"1.0.19", "1.0.21"},
       "The update package's version 1.0.20 is not newer than version 1.0.21, installed before"},
  };
  for (const Case& c : cases) {
    const Status status = check_package_version(version(c.package), c.offered, c.floor);
    EXPECT_EQ(status.ok() ? "" : status.error(), c.error) << c.package << " offered as " << c.offered;
  }

  const std::string refused =
      "The update signature's trusted comment does not name the version and the platform: it must read "
      "\"quillspan 1.0.20 linux-x86_64\"";
  // The comment is read as words: tabs, repeated spaces and outer spaces are accepted, but there
  // must be exactly three words and the first is case-sensitive. Only a comment of that shape gets
  // the more precise error about a wrong version or platform.
  const std::pair<const char*, std::string> comments[] = {
      {"quillspan 1.0.20 linux-x86_64", ""},
      {" quillspan\t1.0.20  linux-x86_64 ", ""},
      {"timestamp:1765000000\tfile:quillspan.tar.gz\thashed", refused},
      {"", refused},
      {"quillspan 1.0.20", refused},
      {"quillspan linux-x86_64", refused},
      {"quillspan 1.0.20 linux-x86_64 extra", refused},
      {"Quillspan 1.0.20 linux-x86_64", refused},
      {"quillspan 1.0.21 linux-x86_64", "The update signature names version 1.0.21, not the offered version 1.0.20"},
      {"quillspan 1.0.20 darwin-x86_64",
       "The update package is signed for the platform darwin-x86_64, not linux-x86_64"},
  };
  for (const auto& [comment, error] : comments) {
    const Status status = check_trusted_comment(comment, "1.0.20", "linux-x86_64");
    EXPECT_EQ(status.ok() ? "" : status.error(), error) << comment;
  }
}

TEST(PackageVersionRules, TheInstalledRecordOnlyRises) {
  testing::TempFolder data;
  // A folder without a record is a normal state and gives no version.
  EXPECT_EQ(read_installed_version(data.path()), std::nullopt);
  ASSERT_TRUE(record_installed_version(data.path(), "1.0.21").ok());
  // Recording a lower version succeeds without changing anything, so callers need not compare
  // first.
  ASSERT_TRUE(record_installed_version(data.path(), "1.0.20").ok());
  EXPECT_EQ(read_installed_version(data.path()), "1.0.21");
  ASSERT_TRUE(record_installed_version(data.path(), "1.1.0").ok());
  EXPECT_EQ(testing::read_file(data.file("installed-version")), "1.1.0\n");
  // A record that does not hold a version reads the same as no record.
  testing::write_file(data.file("installed-version"), "garbage");
  EXPECT_EQ(read_installed_version(data.path()), std::nullopt);
}

// Installs through the whole service: signature, trusted comment, the
// package's own VERSION and the record of what was installed before.
class SignedInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lays out an installed program at 1.0.19. A failed assertion here keeps the test body from
    // running against a half-made folder.
    ASSERT_EQ(testing::shell("mkdir -p " + m_app + " && printf '#!/bin/sh\\n' > " + m_app + "/quillspan && chmod 755 " +
                             m_app + "/quillspan && echo 1.0.19 > " + m_app + "/VERSION && echo com.quillspan.app > " +
                             m_app + "/APP_ID"),
              0);
  }

  // A package of the program at `version`, signed with `comment` (by
  // default "quillspan <offered> linux-x86_64"; minisign's own default when
  // empty); answers the release offering it as `offered`.
  ReleaseManifest release(const std::string& version, const std::string& offered,
                          const std::optional<std::string>& comment = std::nullopt) {
    // Named by the package version alone, so releases of the same version share a folder; the
    // commands can be repeated on it without failing.
    const std::string folder = m_files.file("release-" + version);
    EXPECT_EQ(
        testing::shell("mkdir -p " + folder + " && printf '#!/bin/sh\\n' > " + folder + "/quillspan && chmod 755 " +
                       folder + "/quillspan && echo " + version + " > " + folder + "/VERSION"),
        0);
    // The counter keeps archives of one version apart. 1.0.20 is packed several times with
    // different comments, and since the signature file is named after the archive, a shared name
    // would overwrite earlier ones.
    const std::string package = m_files.file(version + "-" + std::to_string(++m_count) + ".tar.gz");
    testing::pack_folder(folder, package);
    ReleaseManifest offer;
    offer.version = offered;
    offer.url = package;  // where the file lies, for `install`
    // No comment given means the usual text built from `offered`, not from `version`. An older
    // package under a newer offer therefore carries a matching comment, and only its own VERSION
    // gives it away.
    offer.signature = m_key.sign(package, false, comment.value_or("quillspan " + offered + " linux-x86_64"));
    return offer;
  }

  // Stands in for the download: copies the archive that `offer.url` names into a package file,
  // then finishes it before the install. It uses EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  Status install(const ReleaseManifest& offer) {
    Outcome<PackageFile> file = PackageFile::create(m_data.file("updates"));
    EXPECT_TRUE(file.ok());
    EXPECT_TRUE(file.value().append(testing::read_file(offer.url)).ok());
    EXPECT_TRUE(file.value().finish().ok());
    // The running version stays 1.0.19 even after an install, as for a program not yet restarted.
    // With a new service each time, only the data folder carries the memory of earlier installs.
    const UpdateService service({{}, m_key.pubkey_setting(), "", "", "1.0.19", "com.quillspan.app", m_data.path(), {}},
                                {m_app, m_app + "/quillspan"}, m_http);
    return service.install(offer, file.value());
  }

  // The text includes the newline that `echo` wrote, so comparisons need it too.
  std::string installed() const { return testing::read_file(m_app + "/VERSION"); }

  // Members are initialised in the order declared: `m_app` needs `m_root`, and `m_key` writes its
  // key files into `m_files`, so the folders must stay above them.
  testing::TempFolder m_root;
  testing::TempFolder m_files;
  testing::TempFolder m_data;
  std::string m_app = m_root.file("app");
  testing::MinisignKey m_key{m_files, "update"};
  FakeHttp m_http;
  int m_count = 0;
};

TEST_F(SignedInstallTest, RefusesRollbacksBeforeAnythingIsSwapped) {
  struct Case {
    const char* name;
    ReleaseManifest offer;
    const char* error;
  };
  // The `release` calls run while the table is built, so all five packages are packed and signed
  // before the first install is tried.
  const Case refused[] = {
      {"older package under a newer manifest", release("1.0.3", "99.0.0"),
       "The update package is version 1.0.3, not the offered version 99.0.0"},
      {"older package offered as it is", release("1.0.18", "1.0.18"),
       "The update package's version 1.0.18 is not newer than the running version 1.0.19"},
      {"signed for another platform", release("1.0.20", "1.0.20", "quillspan 1.0.20 darwin-x86_64"),
       "The update package is signed for the platform darwin-x86_64, not linux-x86_64"},
      {"signed as another version", release("1.0.20", "1.0.20", "quillspan 1.0.3 linux-x86_64"),
       "The update signature names version 1.0.3, not the offered version 1.0.20"},
      {"signed with minisign's default comment", release("1.0.20", "1.0.20", ""),
       "The update signature's trusted comment does not name the version and the platform: it must read "
       "\"quillspan 1.0.20 linux-x86_64\""},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(install(c.offer).error(), c.error) << c.name;
    // Checked after each refusal, so a partial swap is tied to the case that caused it.
    EXPECT_EQ(installed(), "1.0.19\n") << c.name;
  }

  // A newer package signed the usual way installs and is recorded; replaying
  // an older signed package afterwards is refused, although it is newer than
  // the program still running.
  const ReleaseManifest older = release("1.0.20", "1.0.20");
  ASSERT_TRUE(install(release("1.0.21", "1.0.21", "quillspan 1.0.21 linux-x86_64")).ok());
  EXPECT_EQ(installed(), "1.0.21\n");
  EXPECT_EQ(read_installed_version(m_data.path()), "1.0.21");
  // 1.0.20 exceeds the configured 1.0.19, so this refusal can only come from the record written by
  // the install above.
  EXPECT_EQ(install(older).error(),
            "The update package's version 1.0.20 is not newer than version 1.0.21, installed before");
  EXPECT_EQ(installed(), "1.0.21\n");
  // `release` packs only `quillspan` and `VERSION`, so finding APP_ID after the swap shows that
  // the install itself provides it in the new folder.
  EXPECT_EQ(testing::read_file(m_app + "/APP_ID"), "com.quillspan.app\n");
}

}  // namespace
}  // namespace quillspan::update
