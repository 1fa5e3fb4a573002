// Reading the window size a Brotli stream declares (RFC 7932, section 9.1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillspan::assets::testing {

// The WBITS of the stream header, or 0 for no header or an invalid one.
inline int declared_window_bits(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned first = data[0];
  if ((first & 1u) == 0) return 16;
  const unsigned n = (first >> 1) & 7u;
  if (n != 0) return 17 + static_cast<int>(n);
  const unsigned m = (first >> 4) & 7u;
  if (m == 1) return 0;  // the large-window marker is not RFC 7932
  return m == 0 ? 17 : 8 + static_cast<int>(m);
}

}  // namespace quillspan::assets::testing
