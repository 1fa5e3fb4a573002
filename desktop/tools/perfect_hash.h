// The build of the asset store's perfect-hash table: hash,
// displace and compress, as the lookup in desktop/src/assets reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillspan::packer {

// One displacement pair per this many entries, rounded up.
inline constexpr std::size_t kEntriesPerPair = 5;
inline constexpr std::uint64_t kDefaultSeed = 0x5175696c6c737061ULL;  // "Quillspa"
inline constexpr unsigned kDefaultMaxKeys = 10000;

struct PerfectHash {
  std::uint64_t key = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<std::size_t> slots;  // slots[i]: the table index of paths[i]
};

// Places every path on its own index. Keys are drawn one after another from a
// generator seeded with `seed` (the same input gives the same table); for each
// key the paths are grouped by g % pairs, the groups placed largest first,
// each with the first (d1, d2) in [0, n) x [0, n) that lands all of its paths
// on free indices. Throws PackError for a duplicate path or when none of
// `max_keys` keys works. Zero paths give a key and no pairs.
PerfectHash build_perfect_hash(std::span<const std::string> paths, std::uint64_t seed = kDefaultSeed,
                               unsigned max_keys = kDefaultMaxKeys);

}  // namespace quillspan::packer
