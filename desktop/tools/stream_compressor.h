// Brotli compression of the distinct file contents, in parallel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stream_cache.h"

namespace quillspan::packer {

// Every stream of the store declares this window.
inline constexpr int kWindowBits = 22;
inline constexpr int kDefaultQuality = 11;

// Compresses each of `contents` to one complete Brotli stream (RFC 7932) with
// a 22-bit window and the quality (0-11) at the same index of `qualities`,
// on up to `threads` threads (0: one per processor), largest inputs first so
// one big font does not finish last. The result is in input order and does
// not depend on `threads`. Throws PackError for a quality out of range, a
// `qualities` of another length, or an encoder failure. With a `cache`,
// streams found there are reused and new ones are kept there; `cache_hits`
// (when given) receives how many were reused.
std::vector<std::vector<std::uint8_t>> compress_streams(std::span<const std::vector<std::uint8_t>> contents,
                                                        std::span<const int> qualities, unsigned threads,
                                                        const StreamCache* cache = nullptr,
                                                        std::size_t* cache_hits = nullptr);

}  // namespace quillspan::packer
