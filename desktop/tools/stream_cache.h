// A folder of Brotli streams already made, so that repacking after the
// front end is staged again (which rewrites every file, fonts included)
// compresses only the contents that changed. Quality 11 with a 22-bit window
// runs at well under 1 MB/s per core, so even with fonts at a lower quality
// (stream_quality.h) repacking everything would take a while on each staging.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillspan::packer {

class StreamCache {
 public:
  // `folder` is created when missing. The quality and the window are part of
  // every entry's name, with the encoder's version.
  explicit StreamCache(std::filesystem::path folder);

  // The stored stream for `contents` at `quality`, only after decompressing it
  // and finding exactly `contents` again: a damaged or colliding entry is
  // never used.
  std::optional<std::vector<std::uint8_t>> find(const std::vector<std::uint8_t>& contents, int quality) const;

  // Keeps `stream`, made at `quality`, for `contents`. Written to a temporary
  // name and renamed, so that parallel builds never see half an entry.
  // Failing to write is not an error of the build (the stream is still
  // used); it is reported on stderr.
  void store(const std::vector<std::uint8_t>& contents, int quality, const std::vector<std::uint8_t>& stream) const;

  // Removes every entry that this run neither found nor stored, so that the
  // folder holds the streams of the last packing only (Assets.cmake gives
  // each store its own folder). Files not named like entries are left alone.
  void prune() const;

 private:
  std::filesystem::path entry_path(const std::vector<std::uint8_t>& contents, int quality) const;
  void mark_used(const std::filesystem::path& entry) const;

  std::filesystem::path m_folder;
  mutable std::mutex m_used_lock;
  mutable std::set<std::string> m_used;
};

}  // namespace quillspan::packer
