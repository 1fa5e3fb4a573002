// The packer's model of one asset store: what the generated files hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "perfect_hash.h"
#include "stream_compressor.h"
#include "stream_quality.h"

namespace quillspan::packer {

struct InputFile {
  std::string served_path;
  std::vector<std::uint8_t> contents;
};

struct PackOptions {
  int quality = kDefaultQuality;           // of every stream but fonts'
  int font_quality = kDefaultFontQuality;  // of fonts' streams, at most `quality`
  unsigned threads = 0;                    // 0: one per processor
  std::uint64_t seed = kDefaultSeed;
  std::filesystem::path cache;  // folder of streams kept between runs, pruned to this run's; empty: none
};

struct PackedEntry {
  std::string path;
  std::size_t stream;  // index into PackedAssets::streams
  std::size_t decompressed_size;
};

struct PackedAssets {
  std::uint64_t key = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<PackedEntry> entries;                // in table order
  std::vector<std::vector<std::uint8_t>> streams;  // distinct contents, in blob order
  std::vector<std::size_t> stream_offsets;         // offset of each stream in the blob
  std::vector<int> stream_qualities;               // the Brotli quality of each stream
  std::size_t cached_streams = 0;                  // streams taken from the cache

  std::size_t blob_size() const;
  std::size_t stored_bytes() const;        // over entries, shared streams counted for each
  std::size_t decompressed_bytes() const;  // over entries
};

// Compresses every distinct content once (byte-identical files share one
// stream, placed in the blob in order of first occurrence), each at the
// quality stream_quality() gives it, and builds the
// perfect-hash table over the served paths. Throws PackError.
PackedAssets pack_assets(const std::vector<InputFile>& files, const PackOptions& options);

}  // namespace quillspan::packer
