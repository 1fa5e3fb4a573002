#include "stream_cache.h"

#include <brotli/encode.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "asset_store.h"
#include "siphash.h"
#include "stream_compressor.h"

namespace quillspan::packer {
namespace {

namespace fs = std::filesystem;

// Fixed key of the content hash that names cache entries ("quillspan cache").
constexpr std::uint64_t kCacheKey0 = 0x7175696c6c737061ULL;
constexpr std::uint64_t kCacheKey1 = 0x6e20636163686500ULL;

std::string hex64(std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

} // namespace

StreamCache::StreamCache(fs::path folder, int quality) : m_folder(std::move(folder)), m_quality(quality) {
  std::error_code error;
  fs::create_directories(m_folder, error);
}

fs::path StreamCache::entry_path(const std::vector<std::uint8_t>& contents) const {
  const assets::SipHash128 h = assets::siphash_128<2, 4>(kCacheKey0, kCacheKey1, contents);
  return m_folder / (hex64(h.h1) + hex64(h.h2) + "-" + std::to_string(contents.size()) + "-q" +
                     std::to_string(m_quality) + "-w" + std::to_string(kWindowBits) + "-v" +
                     std::to_string(BrotliEncoderVersion()) + ".br");
}

std::optional<std::vector<std::uint8_t>> StreamCache::find(const std::vector<std::uint8_t>& contents) const {
  std::ifstream in(entry_path(contents), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> decoded =
      assets::decompress_asset(assets::AssetEntry{{}, stream.data(), stream.size()});
  if (!decoded || *decoded != contents) return std::nullopt;
  return stream;
}

void StreamCache::store(const std::vector<std::uint8_t>& contents, const std::vector<std::uint8_t>& stream) const {
  const fs::path target = entry_path(contents);
  const std::size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  fs::path temporary = target;
  temporary += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(thread);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (out.good()) {
      out.close();
      std::error_code error;
      fs::rename(temporary, target, error);
      if (!error) return;
    }
  }
  std::error_code ignored;
  fs::remove(temporary, ignored);
  std::cerr << "quillspan-asset-packer: warning: cannot keep a stream in the cache " << m_folder.string() << "\n";
}

} // namespace quillspan::packer
