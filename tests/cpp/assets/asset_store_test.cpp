/*
 * Builds small packed tables in memory and checks what a lookup returns: the exact contents for a
 * known path, and no value for an unknown path or a damaged stream. The damage tests share one
 * helper, which takes a good table and swaps the stream of a single entry for the result of a
 * damage function, leaving key, displacements and paths as they were. A miss there therefore comes
 * from the stream and not from the path search.
 */
#include "asset_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brotli_header.h"
#include "in_memory_table.h"

namespace quillspan::assets {
namespace {

using testing::bytes_of;
using testing::make_table;

// The text is the same on each call, so a test can compare a lookup with a second call.
std::vector<std::uint8_t> script_bytes() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "const value" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
  return bytes_of(text);
}

TEST(AssetLookup, ReturnsAFreshCopyEachCall) {
  const auto t = make_table({{"/pdf_worker.js", script_bytes()}, {"/index.html", bytes_of("<p>x</p>")}});
  auto first = lookup_asset(t->table(), "/pdf_worker.js");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, script_bytes());
  (*first)[0] = 'X';
  // The first result has been overwritten by now; getting the old bytes again shows that the
  // caller's changes do not reach later lookups.
  EXPECT_EQ(lookup_asset(t->table(), "/pdf_worker.js"), script_bytes());
}

TEST(AssetLookup, AddsTheLeadingSlashOnlyWhenMissing) {
  const auto t = make_table({{"/css/viewer.css", bytes_of("body{}")}});
  EXPECT_EQ(lookup_asset(t->table(), "css/viewer.css"), bytes_of("body{}"));
  EXPECT_EQ(lookup_asset(t->table(), "/css/viewer.css"), bytes_of("body{}"));
  // Extra slashes are not stripped: this path already begins with one, so it is looked up as it
  // stands and misses.
  EXPECT_EQ(lookup_asset(t->table(), "//css/viewer.css"), std::nullopt);
  EXPECT_EQ(lookup_asset(t->table(), ""), std::nullopt);
}

TEST(AssetLookup, EveryStreamDeclaresA22BitWindow) {
  // The inputs range from empty to tens of kilobytes, because the declared window must not depend
  // on the size.
  const auto t = make_table({{"/a.js", script_bytes()}, {"/tiny.txt", bytes_of("x")}, {"/empty", {}}});
  for (const AssetEntry& entry : t->entries)
    EXPECT_EQ(testing::declared_window_bits(entry.data, entry.size), 22) << entry.path;
}

// The hand-made table: the packed table's key, pairs and paths, with the
// streams of chosen entries replaced.
struct CorruptedTable {
  // Kept alive with the copied entries, whose data pointers still come from this table unless they
  // are replaced.
  std::unique_ptr<testing::InMemoryTable> base;
  std::vector<std::vector<std::uint8_t>> replacements;
  std::vector<AssetEntry> entries;
  AssetTable table() const { return AssetTable{base->packed.key, base->displacements, entries}; }
};

CorruptedTable corrupt(std::string_view path, std::vector<std::uint8_t> (*damage)(const AssetEntry&)) {
  CorruptedTable t{make_table({{"/good.js", script_bytes()}, {"/bad.js", script_bytes()}}), {}, {}};
  t.replacements.reserve(1);
  t.entries = t.base->entries;
  for (AssetEntry& entry : t.entries) {
    if (entry.path != path) continue;
    t.replacements.push_back(damage(entry));
    // Points into the heap buffer of the replacement. Moving the vectors out with the returned
    // struct keeps that buffer in place, so the pointer stays valid.
    entry.data = t.replacements.back().data();
    entry.size = t.replacements.back().size();
  }
  return t;
}

std::vector<std::uint8_t> original(const AssetEntry& e) {
  return {e.data, e.data + e.size};
}

TEST(AssetLookup, CorruptStreamIsAMissWithNoBytes) {
  const auto garbage = [](const AssetEntry& e) {
    // Keeps the length of the real stream, so that only the byte values are wrong.
    std::vector<std::uint8_t> bytes(e.size, 0xff);
    return bytes;
  };
  const CorruptedTable t = corrupt("/bad.js", +garbage);
  EXPECT_EQ(lookup_asset(t.table(), "/bad.js"), std::nullopt);
  // This entry has the same contents as the damaged one and must still decode, so the miss is
  // confined to one path.
  EXPECT_EQ(lookup_asset(t.table(), "/good.js"), script_bytes());
}

TEST(AssetLookup, TruncatedStreamIsAMiss) {
  const auto truncate = [](const AssetEntry& e) {
    std::vector<std::uint8_t> bytes = original(e);
    // Half a stream lacks its end, so the decoder runs out of input before it can finish.
    bytes.resize(bytes.size() / 2);
    return bytes;
  };
  EXPECT_EQ(lookup_asset(corrupt("/bad.js", +truncate).table(), "/bad.js"), std::nullopt);
}

TEST(AssetLookup, BytesAfterTheStreamAreAMiss) {
  const auto extend = [](const AssetEntry& e) {
    std::vector<std::uint8_t> bytes = original(e);
    // The stream before the extra byte is intact, so decoding to its end is not enough: the entry
    // must hold nothing more.
    bytes.push_back(0);
    return bytes;
  };
  EXPECT_EQ(lookup_asset(corrupt("/bad.js", +extend).table(), "/bad.js"), std::nullopt);
}

TEST(AssetLookup, EmptyStreamIsAMiss) {
  // Zero bytes are not the stream of an empty file, which still has a header and an end.
  const auto empty = [](const AssetEntry&) { return std::vector<std::uint8_t>{}; };
  EXPECT_EQ(lookup_asset(corrupt("/bad.js", +empty).table(), "/bad.js"), std::nullopt);
}

}  // namespace
}  // namespace quillspan::assets
