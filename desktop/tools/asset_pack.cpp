/*
 * Turns the staged files into the contents of the asset store: compressed streams laid end to end
 * in one blob, and a perfect-hash table of entries that point into them. Files are first reduced
 * to distinct contents, which are then compressed, given offsets and linked to the served paths.
 * Distinct contents, qualities, streams and offsets share one index, which each entry stores as
 * its stream.
 */
#include "asset_pack.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pack_error.h"

namespace quillspan::packer {

// The last stream's offset plus its size: streams of 10 and 4 bytes have offsets 0 and 10, making
// 14.
std::size_t PackedAssets::blob_size() const {
  return streams.empty() ? 0 : stream_offsets.back() + streams.back().size();
}

std::size_t PackedAssets::stored_bytes() const {
  std::size_t total = 0;
  for (const PackedEntry& entry : entries) total += streams[entry.stream].size();
  return total;
}

std::size_t PackedAssets::decompressed_bytes() const {
  std::size_t total = 0;
  for (const PackedEntry& entry : entries) total += entry.decompressed_size;
  return total;
}

PackedAssets pack_assets(const std::vector<InputFile>& files, const PackOptions& options) {
  // Distinct contents, keyed by the bytes themselves (hashing ~100 MB once is
  // cheap next to compressing it).
  std::unordered_map<std::string_view, std::size_t> stream_of;
  std::vector<std::size_t> file_stream(files.size());
  std::vector<std::vector<std::uint8_t>> distinct;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& bytes = files[i].contents;
    const std::string_view key(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The index is used only if the content is new. Contents A, B, A give stream numbers 0, 1, 0
    // and two distinct entries. The keys are views into `files`, which must stay unchanged
    // meanwhile.
    auto [it, added] = stream_of.try_emplace(key, distinct.size());
    if (added) distinct.push_back(bytes);
    file_stream[i] = it->second;
  }

  // Checked here as well as by the compressor, which only sees the qualities
  // in use: a wrong setting fails even when no font is staged.
  for (const int quality : {options.quality, options.font_quality})
    if (quality < 0 || quality > 11) throw PackError("Brotli quality " + std::to_string(quality) + " is outside 0-11");

  PackedAssets packed;
  for (const auto& contents : distinct)
    packed.stream_qualities.push_back(stream_quality(contents, options.quality, options.font_quality));
  std::optional<StreamCache> cache;
  if (!options.cache.empty()) cache.emplace(options.cache);
  packed.streams = compress_streams(distinct, packed.stream_qualities, options.threads, cache ? &*cache : nullptr,
                                    &packed.cached_streams);
  // Pruning keeps this run's streams, so it has to follow the compression that uses them.
  if (cache) cache->prune();
  std::size_t offset = 0;
  for (const auto& stream : packed.streams) {
    packed.stream_offsets.push_back(offset);
    offset += stream.size();
  }

  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const InputFile& file : files) paths.push_back(file.served_path);
  // `slots[i]` is the table position of the path at index i, so `paths` must keep the order of
  // `files`.
  PerfectHash table = build_perfect_hash(paths, options.seed);
  packed.key = table.key;
  packed.displacements = std::move(table.displacements);
  packed.entries.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    packed.entries[table.slots[i]] = PackedEntry{files[i].served_path, file_stream[i], files[i].contents.size()};
  return packed;
}

}  // namespace quillspan::packer
