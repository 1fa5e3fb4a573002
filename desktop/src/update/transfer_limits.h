// Bounds on what the update service fetches, so that a hostile or stuck
// server can neither fill memory or disk nor hold a check forever.
#pragma once

#include <cstdint>
#include <string>

namespace quillspan::update {

inline constexpr std::uint64_t k_kib = 1024;
inline constexpr std::uint64_t k_mib = 1024 * k_kib;

struct TransferLimits {
  // Seconds to set up the connection, TLS included.
  long connect_timeout_seconds = 30;
  // A transfer that receives nothing for this many seconds is ended. There is
  // no limit on the total time, so a slow but moving line still updates.
  long stall_seconds = 60;
  std::uint64_t manifest_max_bytes = 64 * k_kib;
  std::uint64_t package_max_bytes = 512 * k_mib;
};

// "512 MiB", "64 KiB" or "100 bytes": a limit as the messages name it.
inline std::string size_text(std::uint64_t bytes) {
  if (bytes >= k_mib && bytes % k_mib == 0) return std::to_string(bytes / k_mib) + " MiB";
  if (bytes >= k_kib && bytes % k_kib == 0) return std::to_string(bytes / k_kib) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace quillspan::update
