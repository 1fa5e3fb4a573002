// The embedded asset store: a read-only perfect-hash table of
// served paths and Brotli streams, generated at build time by
// quillspan-asset-packer and linked into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quillspan::assets {

// One file of the front end: its served path ("/" + path under the staged
// folder) and its contents as one complete Brotli stream. Entries with
// identical contents may point at the same stream.
struct AssetEntry {
  std::string_view path;
  const std::uint8_t* data;
  std::size_t size;
};

// The table as the packer writes it: the hash key (second SipHash key word),
// one displacement pair (d1, d2) per five entries, and the entries in the
// order the hashing fixes. Read-only and shared by every request.
struct AssetTable {
  std::uint64_t key;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const AssetEntry> entries;
};

// The index the hash assigns to `path` (which must already start with "/"),
// or none for an empty table. Says nothing about whether the entry there has
// that path.
std::optional<std::size_t> asset_slot(const AssetTable& table, std::string_view path);

// The entry whose path is exactly `path` (a leading "/" is added when
// missing), or nullptr. One hash, two array reads, one comparison; no probing.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// Decompresses one entry's stream completely. None when the stream is not
// exactly one valid Brotli stream (corrupt, truncated, or followed by extra
// bytes): never partial contents.
std::optional<std::vector<std::uint8_t>> decompress_asset(const AssetEntry& entry);

// Asset lookup: the contents of the file served at `path` as a fresh buffer
// owned by the caller, or none when no entry has exactly that path or its
// stream is corrupt. Thread-safe: reads the table only.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view path);

}  // namespace quillspan::assets
