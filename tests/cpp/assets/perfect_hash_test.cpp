/*
 * Checks that the hash built by the packer and the lookup used at run time agree.
 * build_perfect_hash yields a key, displacement pairs and one slot for each path; the tests lay
 * out entries by those slots and then query them through asset_slot and find_asset. The last tests
 * go through make_table instead, which packs real contents, so that lookup_asset can decompress
 * them.
 */
#include "perfect_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "asset_store.h"
#include "in_memory_table.h"
#include "pack_error.h"
#include "path_hash.h"

namespace quillspan::packer {
namespace {

using assets::AssetTable;

// The index is part of the path, so the paths are distinct, while their long common beginnings and
// endings leave few characters to tell them apart.
std::vector<std::string> synthetic_paths(std::size_t count) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i)
    paths.push_back(i % 3 == 0 ? "/web/cmaps/map-" + std::to_string(i) + ".bcmap"
                               : "/fonts/family" + std::to_string(i) + "/regular.ttf");
  return paths;
}

// A table with the perfect hash's pairs and placeholder entries at the slots.
struct SlotTable {
  // The table from table() refers to these members, as the tests expect find_asset to return
  // addresses inside entries. Keep this object alive while such a table is in use.
  PerfectHash hash;
  std::vector<assets::AssetEntry> entries;
  AssetTable table() const { return AssetTable{hash.key, hash.displacements, entries}; }
};

SlotTable slot_table(const std::vector<std::string>& paths) {
  SlotTable t{build_perfect_hash(paths), std::vector<assets::AssetEntry>(paths.size())};
  // slots maps an input index to a table index: if slots[0] is 3, the first path goes to
  // entries[3]. The null data suits tests that find entries, not ones that read contents.
  for (std::size_t i = 0; i < paths.size(); ++i) t.entries[t.hash.slots[i]] = {paths[i], nullptr, 0};
  return t;
}

class PerfectHashSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PerfectHashSizes, EveryPathLandsOnItsOwnIndex) {
  const std::vector<std::string> paths = synthetic_paths(GetParam());
  const SlotTable t = slot_table(paths);
  // One pair for every five paths, rounded up: 5 paths need 1 pair, 6 need 2 and 11 need 3.
  EXPECT_EQ(t.hash.displacements.size(), (paths.size() + 4) / 5);
  std::set<std::size_t> distinct(t.hash.slots.begin(), t.hash.slots.end());
  // A set drops repeats, so an equal size means that no two paths share a slot.
  EXPECT_EQ(distinct.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(assets::asset_slot(t.table(), paths[i]), t.hash.slots[i]) << paths[i];
    EXPECT_EQ(assets::find_asset(t.table(), paths[i]), &t.entries[t.hash.slots[i]]) << paths[i];
  }
}

// A perfect hash can send an unknown path to an occupied slot, so a miss depends on comparing the
// stored path. The variants differ from a real path by case, an added ending or one lost
// character.
TEST_P(PerfectHashSizes, AbsentPathsMiss) {
  const std::vector<std::string> paths = synthetic_paths(GetParam());
  const SlotTable t = slot_table(paths);
  for (const std::string& path : paths) {
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
    for (const std::string& miss : {upper, path + "/", path + ".html", path.substr(0, path.size() - 1)})
      EXPECT_EQ(assets::find_asset(t.table(), miss), nullptr) << miss;
  }
}

// 4, 5 and 6 lie on both sides of the step from one displacement pair to two.
INSTANTIATE_TEST_SUITE_P(Sizes, PerfectHashSizes, ::testing::Values(1, 2, 4, 5, 6, 11, 205, 550, 2000));

TEST(PerfectHash, NoEntries) {
  const PerfectHash hash = build_perfect_hash({});
  EXPECT_TRUE(hash.displacements.empty());
  EXPECT_TRUE(hash.slots.empty());
  const AssetTable table{hash.key, {}, {}};
  EXPECT_EQ(assets::find_asset(table, "/index.html"), nullptr);
  // An absent asset is nullopt, which callers can tell from an empty file, whose result is an
  // empty vector.
  EXPECT_EQ(assets::lookup_asset(table, "index.html"), std::nullopt);
}

TEST(PerfectHash, OneEntry) {
  const std::vector<std::string> paths = {"/index.html"};
  const SlotTable t = slot_table(paths);
  ASSERT_EQ(t.hash.displacements.size(), 1u);
  EXPECT_EQ(t.hash.slots, std::vector<std::size_t>{0});
  EXPECT_NE(assets::find_asset(t.table(), "/index.html"), nullptr);
  EXPECT_NE(assets::find_asset(t.table(), "index.html"), nullptr);  // "/" added
  // With one entry there is just slot 0 to land on, so the path comparison has to reject this.
  EXPECT_EQ(assets::find_asset(t.table(), "/ep.html"), nullptr);
}

TEST(PerfectHash, SameInputSameTable) {
  const std::vector<std::string> paths = synthetic_paths(300);
  const PerfectHash a = build_perfect_hash(paths);
  const PerfectHash b = build_perfect_hash(paths);
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.displacements, b.displacements);
  EXPECT_EQ(a.slots, b.slots);
}

// Equal paths hash alike under every key, so no key could give them separate slots and a search
// for one could not succeed.
TEST(PerfectHash, DuplicatePathIsRefused) {
  const std::vector<std::string> paths = {"/a.js", "/b.js", "/a.js"};
  EXPECT_THROW(build_perfect_hash(paths), PackError);
}

TEST(PackAssets, IdenticalContentsShareOneStream) {
  const auto page = assets::testing::bytes_of("<!DOCTYPE html><p>page</p>");
  const auto table = assets::testing::make_table({
      {"/index.html", page},
      {"/ep.html", page},
      {"/pdf_worker.js", assets::testing::bytes_of("self.onmessage = null;")},
  });
  EXPECT_EQ(table->packed.streams.size(), 2u);
  EXPECT_EQ(table->packed.entries.size(), 3u);
  const auto* index = assets::find_asset(table->table(), "/index.html");
  const auto* ep = assets::find_asset(table->table(), "/ep.html");
  ASSERT_NE(index, nullptr);
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(index->data, ep->data);
  EXPECT_EQ(index->size, ep->size);
  EXPECT_EQ(assets::lookup_asset(table->table(), "/ep.html"), page);
  // Counts contents per file, not per stream: the 26-byte page twice plus the 22 bytes of the
  // script, 74 in all.
  EXPECT_EQ(table->packed.decompressed_bytes(), 2 * page.size() + 22);
  EXPECT_EQ(table->packed.blob_size(), table->blob.size());
}

TEST(PackAssets, EmptyFileRoundTrips) {
  const auto table = assets::testing::make_table({{"/empty.txt", {}}});
  EXPECT_EQ(assets::lookup_asset(table->table(), "/empty.txt"), std::vector<std::uint8_t>{});
}

}  // namespace
}  // namespace quillspan::packer
