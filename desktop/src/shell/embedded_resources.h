// Data files compiled into the program with .incbin (embedded_resources.S).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillspan::shell {

// The configuration file desktop/quillspan.config.json as text.
std::string_view embedded_config_json();

// The window icon desktop/icons/32x32.rgba.
std::span<const uint8_t> embedded_window_icon_rgba();

}  // namespace quillspan::shell
