/*
 * Keeps compressed streams as files named after the content's hash and size and the encoder
 * settings, so a change in any of these leads to another file and no index is needed. Finding and
 * storing record the names in a set guarded by a mutex, and pruning deletes the entries absent
 * from it. Pruning therefore belongs after the last find and store of a run; earlier, it would
 * delete streams still wanted.
 */
#include "stream_cache.h"

#include <brotli/encode.h>
#include <unistd.h>

#include <cctype>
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

// Zero-padded to 16 digits, so that two values make up the 32 digits is_entry_name() expects; the
// 17th byte of the buffer is for the terminator.
std::string hex64(std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

// Only names this cache makes: 32 hexadecimal digits, "-", ..., ".br". A
// folder given by mistake loses nothing else to prune().
bool is_entry_name(const std::string& name) {
  constexpr std::size_t kHashDigits = 32;
  // The length test comes first, so that name[32] exists. A temporary name ends in ".tmp-" and
  // numbers, not in ".br", so prune() does not remove a file that another process is still
  // writing.
  if (name.size() <= kHashDigits + 4 || name[kHashDigits] != '-' || !name.ends_with(".br")) return false;
  for (std::size_t i = 0; i < kHashDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

StreamCache::StreamCache(fs::path folder) : m_folder(std::move(folder)) {
  std::error_code error;
  // The error is dropped on purpose of going on without a cache: if the folder is missing, find()
  // misses and store() prints its warning.
  fs::create_directories(m_folder, error);
}

fs::path StreamCache::entry_path(const std::vector<std::uint8_t>& contents, int quality) const {
  const assets::SipHash128 h = assets::siphash_128<2, 4>(kCacheKey0, kCacheKey1, contents);
  return m_folder /
         (hex64(h.h1) + hex64(h.h2) + "-" + std::to_string(contents.size()) + "-q" + std::to_string(quality) + "-w" +
          std::to_string(kWindowBits) + "-v" + std::to_string(BrotliEncoderVersion()) + ".br");
}

std::optional<std::vector<std::uint8_t>> StreamCache::find(const std::vector<std::uint8_t>& contents,
                                                           int quality) const {
  const fs::path entry = entry_path(contents, quality);
  std::ifstream in(entry, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> decoded =
      assets::decompress_asset(assets::AssetEntry{{}, stream.data(), stream.size()});
  // A rejected entry counts as a miss. compress_streams() then makes the stream again, and store()
  // renames it over the old file.
  if (!decoded || *decoded != contents) return std::nullopt;
  mark_used(entry);
  return stream;
}

void StreamCache::store(const std::vector<std::uint8_t>& contents, int quality,
                        const std::vector<std::uint8_t>& stream) const {
  const fs::path target = entry_path(contents, quality);
  // Marked before the write, so the name is kept from prune() even if writing fails.
  mark_used(target);
  const std::size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  fs::path temporary = target;
  // The process and thread ids tell concurrent writers of the same contents apart. The temporary
  // file lies in the same folder as the target, so the rename stays within one file system.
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

void StreamCache::mark_used(const fs::path& entry) const {
  // The workers of compress_streams() share one cache and reach this from several threads at once.
  std::lock_guard lock(m_used_lock);
  m_used.insert(entry.filename().string());
}

void StreamCache::prune() const {
  std::lock_guard lock(m_used_lock);
  std::error_code error;
  // Paths are collected first and removed afterwards, because it is unspecified whether a
  // directory iterator notices deletions made while it runs.
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (is_entry_name(name) && !m_used.count(name)) stale.push_back(it->path());
  }
  for (const fs::path& path : stale) fs::remove(path, error);
}

}  // namespace quillspan::packer
