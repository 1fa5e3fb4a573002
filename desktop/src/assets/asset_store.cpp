/*
 * Turns a path into file contents in two steps: find_asset hashes the path to the one index it
 * could occupy and checks the path stored there, and decompress_asset runs that entry's stream
 * through a new decoder. lookup_asset chains the two. Nothing is kept between calls, so each call
 * pays for the full decompression.
 */
#include "asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <string>

#include "path_hash.h"

namespace quillspan::assets {
namespace {

// Front-end files compress between 2x (fonts) and 10x (scripts); starting at
// 4x the stored size keeps the number of buffer growths small.
constexpr std::size_t kInitialExpansion = 4;
// Also keeps the buffer from starting at zero bytes, which doubling could never enlarge.
constexpr std::size_t kMinimumOutput = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::size_t> asset_slot(const AssetTable& table, std::string_view path) {
  // Both sizes are divisors below, so an empty span would mean a modulo by zero.
  if (table.entries.empty() || table.displacements.empty()) return std::nullopt;
  const PathHashes h = hash_path(table.key, path);
  const auto& [d1, d2] = table.displacements[h.g % table.displacements.size()];
  return displace(h.f1, h.f2, d1, d2) % table.entries.size();
}

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  std::string with_slash;
  if (!path.starts_with('/')) {
    with_slash.reserve(path.size() + 1);
    with_slash.push_back('/');
    with_slash.append(path);
    // The view now points into with_slash, which is declared outside this block so that it lives
    // until the final comparison.
    path = with_slash;
  }
  const std::optional<std::size_t> slot = asset_slot(table, path);
  if (!slot) return nullptr;
  const AssetEntry& entry = table.entries[*slot];
  // Unknown paths hash to a valid index too, so only this comparison tells a hit from a miss.
  return entry.path == path ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> decompress_asset(const AssetEntry& entry) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out(std::max(entry.size * kInitialExpansion, kMinimumOutput));
  std::size_t available_in = entry.size;
  const std::uint8_t* next_in = entry.data;
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not one stream.
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Growing may move the buffer, which is why next_out is rebuilt from written on each pass.
        // A 3000-byte stream gets 12000 bytes first, then 24000, then 48000.
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: the whole stream was given
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view path) {
  const AssetEntry* entry = find_asset(table, path);
  if (!entry) return std::nullopt;
  return decompress_asset(*entry);
}

}  // namespace quillspan::assets
