// An asset table built in memory by the packer's own pipeline, for tests that
// need tables the build does not generate (0 or 1 entries, corrupt streams).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asset_pack.h"
#include "asset_store.h"

namespace quillspan::assets::testing {

struct InMemoryTable {
  packer::PackedAssets packed;
  std::vector<std::uint8_t> blob;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<AssetEntry> entries;

  AssetTable table() const { return AssetTable{packed.key, displacements, entries}; }
};

// Packs `files` (served path, contents) as the packer does and lays the
// streams out in one blob, like the generated sources.
inline std::unique_ptr<InMemoryTable> make_table(const std::vector<packer::InputFile>& files, int quality = 5) {
  auto result = std::make_unique<InMemoryTable>();
  packer::PackOptions options;
  options.quality = quality;
  options.threads = 2;
  result->packed = packer::pack_assets(files, options);
  for (const auto& stream : result->packed.streams)
    result->blob.insert(result->blob.end(), stream.begin(), stream.end());
  result->displacements = result->packed.displacements;
  for (const packer::PackedEntry& entry : result->packed.entries)
    result->entries.push_back(AssetEntry{entry.path, result->blob.data() + result->packed.stream_offsets[entry.stream],
                                         result->packed.streams[entry.stream].size()});
  return result;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace quillspan::assets::testing
