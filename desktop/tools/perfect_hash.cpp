/*
 * Searches for a table in which each path has an index of its own, by drawing keys in a fixed
 * sequence and attempting a complete placement under each. A key that leaves one group without a
 * displacement is dropped with its partial state, and the next key starts from nothing. Duplicates
 * are refused before the search, since equal paths hash alike under every key and could never be
 * separated.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "pack_error.h"
#include "path_hash.h"

namespace quillspan::packer {
namespace {

using assets::PathHashes;

// SplitMix64 (Steele, Lea, Flood 2014): a small deterministic key sequence.
struct KeySequence {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

// Larger than any table index, so it can mark both an unowned index and a path without a slot.
constexpr std::size_t kFree = static_cast<std::size_t>(-1);

// Tries one key; the displacement pairs and slots, or none when some group
// finds no displacement.
std::optional<PerfectHash> try_key(std::uint64_t key, std::span<const std::string> paths) {
  const std::size_t n = paths.size();
  // Rounds up: 11 paths give (11 + 4) / 5 = 3 pairs. With no paths there are 0 pairs, but the
  // loops that take a remainder then have nothing to visit.
  const std::size_t pairs = (n + kEntriesPerPair - 1) / kEntriesPerPair;

  std::vector<PathHashes> hashes;
  hashes.reserve(n);
  for (const std::string& path : paths) hashes.push_back(assets::hash_path(key, path));

  std::vector<std::vector<std::size_t>> groups(pairs);
  for (std::size_t i = 0; i < n; ++i) groups[hashes[i].g % pairs].push_back(i);
  std::vector<std::size_t> order(pairs);
  std::iota(order.begin(), order.end(), 0);
  // A large group needs several free indices at once, so it goes while the table is emptiest. The
  // stable sort keeps groups of equal size in index order, so ties cannot change the table from
  // one standard library to another.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return groups[a].size() > groups[b].size(); });

  PerfectHash result;
  result.key = key;
  result.displacements.assign(pairs, {0, 0});
  result.slots.assign(n, kFree);
  std::vector<std::size_t> owner(n, kFree);
  // generation marks the indices taken by the displacement being tried, so a
  // group whose own paths collide is rejected without clearing an array.
  std::vector<std::uint64_t> tried(n, 0);
  std::uint64_t generation = 0;
  std::vector<std::size_t> candidate;

  for (std::size_t group : order) {
    const std::vector<std::size_t>& members = groups[group];
    if (members.empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        candidate.clear();
        bool fits = true;
        for (std::size_t member : members) {
          const std::size_t index = assets::displace(hashes[member].f1, hashes[member].f2, d1, d2) % n;
          // The index is taken either by a group placed earlier or by another member of this group
          // under the same pair. The first pair has generation 1, so the initial zeros in tried
          // match nothing.
          if (owner[index] != kFree || tried[index] == generation) {
            fits = false;
            break;
          }
          tried[index] = generation;
          candidate.push_back(index);
        }
        if (!fits) continue;
        // Ownership is written only once the whole group fits, so a rejected pair leaves owner and
        // slots untouched. candidate[k] belongs to members[k] because both follow the same order.
        for (std::size_t k = 0; k < members.size(); ++k) {
          owner[candidate[k]] = members[k];
          result.slots[members[k]] = candidate[k];
        }
        result.displacements[group] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  // Each path now holds a different index below n, so slots is a permutation of 0 to n - 1 with no
  // kFree left.
  return result;
}

}  // namespace

PerfectHash build_perfect_hash(std::span<const std::string> paths, std::uint64_t seed, unsigned max_keys) {
  std::unordered_set<std::string_view> seen;
  for (const std::string& path : paths)
    if (!seen.insert(path).second) throw PackError("the path " + path + " occurs twice");

  KeySequence keys{seed};
  for (unsigned attempt = 0; attempt < max_keys; ++attempt) {
    if (std::optional<PerfectHash> table = try_key(keys.next(), paths)) return std::move(*table);
  }
  throw PackError("no perfect-hash table found for " + std::to_string(paths.size()) + " paths after " +
                  std::to_string(max_keys) + " keys");
}

}  // namespace quillspan::packer
