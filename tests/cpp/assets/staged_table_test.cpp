// The real table: every file that the build staged in build/public, packed by
// the build into quillspan_embedded_assets, comes back byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "asset_request.h"
#include "brotli_header.h"
#include "embedded_assets.h"
#include "fixture_files.h"

namespace quillspan::assets {
namespace {

constexpr std::string_view kOrigin = "quillspan://localhost";
constexpr std::string_view kPolicy = "default-src 'self'";

// Reads the folder on the first call and keeps the result for the whole test program, so the tests
// compare against one snapshot and the disk is read once.
const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& staged() {
  static const auto files = testing::read_folder(QUILLSPAN_STAGED_DIR);
  return files;
}

TEST(StagedTable, EveryStagedFileComesBackByteIdentical) {
  const AssetTable& table = embedded_asset_table();
  ASSERT_FALSE(staged().empty()) << "nothing staged in " << QUILLSPAN_STAGED_DIR;
  // Equal counts, together with finding each staged path below, rule out entries for files that
  // are no longer staged. It stops the test here because a stale table would make the loop fail
  // file by file.
  ASSERT_EQ(table.entries.size(), staged().size())
      << "build/public changed since the build packed it; rebuild quillspan_embedded_assets";
  // One pair for every five files, rounded up: 12 files would give (12 + 4) / 5 = 3.
  EXPECT_EQ(table.displacements.size(), (staged().size() + 4) / 5);
  for (const auto& [path, bytes] : staged()) {
    const std::optional<std::vector<std::uint8_t>> contents = lookup_asset(table, path);
    ASSERT_TRUE(contents) << path;
    // Comparing inside EXPECT_TRUE makes a failure report the path rather than file bytes.
    EXPECT_TRUE(*contents == bytes) << path << " differs from the staged file";
  }
}

TEST(StagedTable, AbsentPathsMiss) {
  const AssetTable& table = embedded_asset_table();
  std::set<std::string> present;
  for (const auto& [path, bytes] : staged()) present.insert(path);
  std::size_t checked = 0;
  for (const std::string& path : present) {
    // Flips the case of each letter, so "/web/A.js" becomes "/WEB/a.JS". A path without letters
    // stays as it is and is skipped below as present.
    std::string swapped = path;
    for (char& c : swapped)
      c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    for (const std::string& miss :
         {swapped, path + "/", path + ".html", path.substr(0, path.size() - 1), "/missing" + path}) {
      // A variant can be a real file: with both "/a.js" and "/a.js.html" staged, adding ".html" to
      // the first gives the second.
      if (present.count(miss)) continue;
      EXPECT_EQ(find_asset(table, miss), nullptr) << miss;
      ++checked;
    }
  }
  // Up to five variants are tried for a path. Requiring more checks than paths keeps the test from
  // passing when most variants were skipped or nothing was staged.
  EXPECT_GT(checked, present.size());
}

TEST(StagedTable, IdenticalFilesShareStreamsAndEveryStreamDeclares22Bits) {
  const AssetTable& table = embedded_asset_table();
  // Maps file contents to the stream of the first file that had them.
  std::map<std::vector<std::uint8_t>, const std::uint8_t*> stream_of;
  for (const auto& [path, bytes] : staged()) {
    const AssetEntry* entry = find_asset(table, path);
    ASSERT_NE(entry, nullptr) << path;
    // 22 is 17 + 5 in the header, so the low four bits of the first byte are 1011: the lowest bit
    // set, then 5 in the next three.
    EXPECT_EQ(testing::declared_window_bits(entry->data, entry->size), 22) << path;
    // try_emplace leaves an existing stream pointer in place, so a second file with equal contents
    // is compared with the first one's address.
    auto [it, added] = stream_of.try_emplace(bytes, entry->data);
    if (!added) {
      EXPECT_EQ(it->second, entry->data) << path << " has its own copy of a shared stream";
    }
  }
}

TEST(StagedTable, TheEditorPageIsServedWithItsPolicy) {
  const AssetTable& table = embedded_asset_table();
  const std::optional<std::vector<std::uint8_t>> page = lookup_asset(table, "/index.html");
  ASSERT_TRUE(page);
  // The bare origin and the origin with a slash must both lead to the index page, with the same
  // body and policy as its full address.
  for (const std::string& url :
       {std::string(kOrigin), std::string(kOrigin) + "/", std::string(kOrigin) + "/index.html"}) {
    const AssetResponse r = serve_asset_request(table, url, kOrigin, kPolicy);
    EXPECT_EQ(r.status, 200) << url;
    EXPECT_EQ(r.content_type, "text/html") << url;
    EXPECT_EQ(r.body, *page) << url;
    EXPECT_EQ(r.content_security_policy, std::optional<std::string>(kPolicy)) << url;
  }
}

TEST(StagedTable, PdfJsFilesHaveTheirTypes) {
  const AssetTable& table = embedded_asset_table();
  const AssetResponse worker = serve_asset_request(table, std::string(kOrigin) + "/pdf.worker.mjs", kOrigin, kPolicy);
  EXPECT_EQ(worker.status, 200);
  EXPECT_EQ(worker.content_type, "text/javascript");
  std::size_t cmaps = 0;
  for (const auto& [path, bytes] : staged()) {
    if (!path.starts_with("/web/cmaps/") || !path.ends_with(".bcmap")) continue;
    const AssetResponse r = serve_asset_request(table, std::string(kOrigin) + path, kOrigin, kPolicy);
    // The .bcmap extension is not in the type table and these files have no signature, so they get
    // the text/html fallback.
    EXPECT_EQ(r.content_type, "text/html") << path;
    EXPECT_TRUE(r.body == bytes) << path;
    ++cmaps;
  }
  // Without this the test would pass with no character maps staged, as the loop would check
  // nothing.
  EXPECT_GT(cmaps, 0u);
}

}  // namespace
}  // namespace quillspan::assets
