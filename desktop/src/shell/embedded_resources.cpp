/*
 * Presents the embedded configuration and icon as views over the program's own bytes, without
 * copying.
 */
#include "embedded_resources.h"

extern "C" {
// Each end symbol marks the address just past the last byte, so end minus start is the length and
// no closing zero is needed.
extern const char quillspan_config_json_start[];
extern const char quillspan_config_json_end[];
extern const uint8_t quillspan_window_icon_start[];
extern const uint8_t quillspan_window_icon_end[];
}

namespace quillspan::shell {

std::string_view embedded_config_json() {
  return {quillspan_config_json_start, size_t(quillspan_config_json_end - quillspan_config_json_start)};
}

std::span<const uint8_t> embedded_window_icon_rgba() {
  return {quillspan_window_icon_start, size_t(quillspan_window_icon_end - quillspan_window_icon_start)};
}

}  // namespace quillspan::shell
