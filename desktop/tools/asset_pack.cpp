#include "asset_pack.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace quillspan::packer {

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
    auto [it, added] = stream_of.try_emplace(key, distinct.size());
    if (added) distinct.push_back(bytes);
    file_stream[i] = it->second;
  }

  PackedAssets packed;
  std::optional<StreamCache> cache;
  if (!options.cache.empty()) cache.emplace(options.cache, options.quality);
  packed.streams = compress_streams(distinct, options.quality, options.threads, cache ? &*cache : nullptr,
                                    &packed.cached_streams);
  if (cache) cache->prune();
  std::size_t offset = 0;
  for (const auto& stream : packed.streams) {
    packed.stream_offsets.push_back(offset);
    offset += stream.size();
  }

  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const InputFile& file : files) paths.push_back(file.served_path);
  PerfectHash table = build_perfect_hash(paths, options.seed);
  packed.key = table.key;
  packed.displacements = std::move(table.displacements);
  packed.entries.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    packed.entries[table.slots[i]] = PackedEntry{files[i].served_path, file_stream[i], files[i].contents.size()};
  return packed;
}

} // namespace quillspan::packer
