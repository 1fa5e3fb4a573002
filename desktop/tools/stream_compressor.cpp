/*
 * Compresses a batch of inputs on threads that draw their work from one atomic counter. The
 * counter runs over a list of input indices sorted by size, and each result goes to the position
 * of its input, so no two threads write the same element and the results need no lock. The first
 * failure is kept as text, stops further work from being handed out, and is thrown on the calling
 * thread after the others have been joined.
 */
#include "stream_compressor.h"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "pack_error.h"

namespace quillspan::packer {
namespace {

struct EncoderDeleter {
  void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};

// The streaming encoder, because the one-shot BrotliEncoderCompress writes a
// fixed 16-bit-window stream for an empty input; this way every stream,
// empty ones included, declares the configured window.
std::vector<std::uint8_t> compress_one(const std::vector<std::uint8_t>& input, int quality) {
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality)) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kWindowBits))
    throw PackError("cannot set up the Brotli encoder");
  // The hint parameter holds 32 bits, so a larger input goes without a hint instead of with a
  // truncated size.
  if (input.size() <= UINT32_MAX)
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(input.size()));

  std::vector<std::uint8_t> out;
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  // The whole input is in memory, so FINISH is given from the first call. With no output buffer
  // offered, the encoder keeps its output inside, and BrotliEncoderTakeOutput with size 0 hands
  // over what is ready. That memory belongs to the encoder, so it is copied before the next call.
  // An empty input enters the loop as well, since the encoder is not finished until it has written
  // the end of the stream.
  while (!BrotliEncoderIsFinished(encoder.get())) {
    std::size_t available_out = 0;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in, &available_out,
                                     nullptr, nullptr))
      throw PackError("the Brotli encoder failed on a file of " + std::to_string(input.size()) + " bytes");
    std::size_t size = 0;
    const std::uint8_t* chunk = BrotliEncoderTakeOutput(encoder.get(), &size);
    out.insert(out.end(), chunk, chunk + size);
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> compress_streams(std::span<const std::vector<std::uint8_t>> contents,
                                                        std::span<const int> qualities, unsigned threads,
                                                        const StreamCache* cache, std::size_t* cache_hits) {
  if (qualities.size() != contents.size())
    throw PackError("compress_streams: " + std::to_string(qualities.size()) + " qualities for " +
                    std::to_string(contents.size()) + " contents");
  for (const int quality : qualities)
    if (quality < BROTLI_MIN_QUALITY || quality > BROTLI_MAX_QUALITY)
      throw PackError("Brotli quality " + std::to_string(quality) + " is outside 0-11");

  std::vector<std::size_t> order(contents.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return contents[a].size() > contents[b].size(); });

  std::vector<std::vector<std::uint8_t>> streams(contents.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> hits{0};
  std::mutex failure_lock;
  std::string failure;
  auto work = [&] {
    // fetch_add gives each position to one thread. With three inputs the positions 0, 1 and 2 are
    // worked on, and a thread that draws 3 or more leaves.
    for (std::size_t k; (k = next.fetch_add(1)) < order.size();) {
      try {
        const std::vector<std::uint8_t>& input = contents[order[k]];
        const int quality = qualities[order[k]];
        if (cache) {
          if (std::optional<std::vector<std::uint8_t>> kept = cache->find(input, quality)) {
            streams[order[k]] = std::move(*kept);
            ++hits;
            continue;
          }
        }
        streams[order[k]] = compress_one(input, quality);
        if (cache) cache->store(input, quality, streams[order[k]]);
      } catch (const std::exception& e) {
        // An exception that left a thread's function would end the process, so only its text is
        // passed on.
        std::lock_guard lock(failure_lock);
        if (failure.empty()) failure = e.what();
        // Moves the counter to the end, so the other threads stop after the input they are working
        // on.
        next = order.size();
      }
    }
  };

  // hardware_concurrency() may return 0 when the number is unknown, hence the minimum of 1.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than inputs: 8 threads for 3 inputs become 3, and an empty batch gets 1.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, contents.size())));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread does a share of the work itself.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  // After the joins no worker touches failure or streams, so both are read without the lock.
  if (!failure.empty()) throw PackError(failure);
  if (cache_hits) *cache_hits = hits;
  return streams;
}

}  // namespace quillspan::packer
