#include "update/update_service.h"

#include <map>

#include "update/endpoint_url.h"
#include "update/semantic_version.h"
#include "update_test_support.h"

namespace quillspan::update {
namespace {

using commands::Outcome;
using nlohmann::ordered_json;

constexpr const char* k_endpoint =
    "https://updates.test/api/desktop/update/{{target}}/{{current_version}}?bundle_type={{bundle_type}}";
constexpr const char* k_filled = "https://updates.test/api/desktop/update/linux/1.0.19?bundle_type={{bundle_type}}";
constexpr const char* k_package_url = "https://updates.test/quillspan.tar.gz";

struct FakeResponse {
  long status = 200;
  std::vector<std::string> pieces;
  std::optional<std::uint64_t> content_length;
  std::string transport_error;  // not empty: the request fails with it
};

// Answers each URL with its canned response and records the requests.
class FakeHttp final : public HttpClient {
public:
  Outcome<long> get(const HttpRequest& request, const HttpBodyHandler& handler) override {
    requests.push_back(request);
    const auto it = responses.find(request.url);
    if (it == responses.end()) return Outcome<long>::failure("no route to " + request.url);
    const FakeResponse& response = it->second;
    if (!response.transport_error.empty()) return Outcome<long>::failure(response.transport_error);
    if (handler.on_headers(response.status, response.content_length))
      for (const std::string& piece : response.pieces) handler.on_piece(piece);
    return Outcome<long>::success(response.status);
  }

  std::map<std::string, FakeResponse> responses;
  std::vector<HttpRequest> requests;
};

class UpdateServiceTest : public ::testing::Test {
protected:
  UpdateService service(std::vector<std::string> endpoints = {k_endpoint}) {
    return UpdateService({std::move(endpoints), "", "/tmp/test-ca.pem", "", "1.0.19"},
                         {"/opt/quillspan", "/opt/quillspan/quillspan"}, m_http);
  }
  void answer(const std::string& url, long status, const std::string& body) {
    m_http.responses[url] = {status, {body}, body.size(), ""};
  }
  void manifest(const ordered_json& body) { answer(k_filled, 200, body.dump()); }

  FakeHttp m_http;
};

TEST_F(UpdateServiceTest, AsksTheFilledEndpointForJsonOverTheConfiguredCa) {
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

TEST_F(UpdateServiceTest, FillsPlainAndPercentEncodedPlaceholders) {
  EXPECT_EQ(fill_endpoint_template("https://u.test/{{target}}/%7B%7Barch%7D%7D/{{arch}}/%7B%7Bcurrent_version%7D%7D"
                                   "?b={{bundle_type}}&c=%7B%7Bbundle_type%7D%7D&t=%7B%7Btarget%7D%7D",
                                   "2.0.0-rc.1"),
            "https://u.test/linux/x86_64/x86_64/2.0.0-rc.1?b={{bundle_type}}&c=%7B%7Bbundle_type%7D%7D&t=linux");
}

TEST_F(UpdateServiceTest, OffersOnlyNewerVersionsInSemanticOrder) {
  const std::pair<const char*, bool> cases[] = {
      {"1.0.20", true},   {"1.1.0", true},         {"2.0.0-alpha", true}, {"1.0.19", false},
      {"1.0.9", false},   {"1.0.19+build.7", false}, {"1.0.20-rc.1", true}, {"1.0.19-rc.1", false},
  };
  for (const auto& [version, newer] : cases) {
    manifest({{"version", version}, {"url", k_package_url}, {"signature", "c2ln"}});
    const auto result = service().check();
    ASSERT_TRUE(result.ok()) << version << ": " << result.error();
    EXPECT_EQ(result.value().has_value(), newer) << version;
  }
  const auto order = [](const char* a, const char* b) {
    return *parse_semantic_version(a) < *parse_semantic_version(b);
  };
  EXPECT_TRUE(order("1.0.0-alpha", "1.0.0-alpha.1"));
  EXPECT_TRUE(order("1.0.0-alpha.beta", "1.0.0-beta"));
  EXPECT_TRUE(order("1.0.0-beta.2", "1.0.0-beta.11"));
  EXPECT_TRUE(order("1.0.0-rc.1", "1.0.0"));
  EXPECT_TRUE(order("1.0.0-1", "1.0.0-a"));
  for (const char* bad : {"1.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", " 1.0.0", "1.0.0+"})
    EXPECT_FALSE(parse_semantic_version(bad).has_value()) << bad;
}

TEST_F(UpdateServiceTest, DescribesTheUpdateWithThePlatformEntryAndTheWholeManifest) {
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
  EXPECT_EQ(updates.describe(7, *result.value()).dump(),
            ordered_json({{"rid", 7},
                          {"available", true},
                          {"currentVersion", "1.0.19"},
                          {"version", "1.0.20"},
                          {"date", "2026-12-01T10:00:00Z"},
                          {"body", "Faster export"},
                          {"rawJson", body}})
                .dump());
  manifest({{"version", "1.0.20"}, {"url", k_package_url}, {"signature", "c2ln"}});
  const auto bare = updates.check();
  ASSERT_TRUE(bare.ok() && bare.value().has_value());
  const ordered_json described = updates.describe(1, *bare.value());
  EXPECT_TRUE(described["date"].is_null());
  EXPECT_TRUE(described["body"].is_null());
}

TEST_F(UpdateServiceTest, ReportsBadAnswersWithTheirTexts) {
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
  EXPECT_TRUE(service().check().error().starts_with("[json.exception.parse_error.101]"));
  answer(k_filled, 404, "{}");
  EXPECT_EQ(service().check().error(), "Could not fetch a valid release JSON from the remote");
  m_http.responses[k_filled].transport_error = "Connection refused";
  EXPECT_EQ(service().check().error(), "Connection refused");
  EXPECT_EQ(service({}).check().error(), "No update endpoint is configured");
}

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
  m_http.responses[k_package_url] = {200, {"abc", "defgh"}, 8, ""};
  std::vector<std::string> events;
  const auto bytes = service().download(release, [&](ordered_json event) { events.push_back(event.dump()); });
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(bytes.value(), "abcdefgh");
  EXPECT_EQ(m_http.requests.back().accept, "application/octet-stream");
  EXPECT_EQ(events, (std::vector<std::string>{R"({"event":"Started","data":{"contentLength":8}})",
                                              R"({"event":"Progress","data":{"chunkLength":3}})",
                                              R"({"event":"Progress","data":{"chunkLength":5}})",
                                              R"({"event":"Finished"})"}));

  events.clear();
  m_http.responses[k_package_url] = {200, {"x"}, std::nullopt, ""};
  ASSERT_TRUE(service().download(release, [&](ordered_json event) { events.push_back(event.dump()); }).ok());
  EXPECT_EQ(events.front(), R"({"event":"Started","data":{"contentLength":null}})");

  events.clear();
  m_http.responses[k_package_url] = {403, {"denied"}, 6, ""};
  EXPECT_EQ(service().download(release, [&](ordered_json event) { events.push_back(event.dump()); }).error(),
            "Download request failed with status: 403");
  EXPECT_TRUE(events.empty());
}

TEST_F(UpdateServiceTest, InstallWithoutAConfiguredKeyInstallsNothing) {
  ReleaseManifest release;
  release.signature = "c2ln";
  EXPECT_EQ(service().install(release, "bytes").error(), "No update public key is configured");
}

} // namespace
} // namespace quillspan::update
