/*
 * Turns the data compiled into the program into the one context object the host starts from. The
 * configuration is parsed first, then the environment's update and helper settings are laid over
 * it, and only then are the helper programs configured and the version split into numbers. A bad
 * version, icon or setting throws, so no partly filled context is returned. The icon and the asset
 * table are referred to, not copied.
 */
#include "app_context.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "embedded_assets.h"
#include "embedded_resources.h"

namespace quillspan::shell {
namespace {

constexpr int kIconSize = 32;
constexpr size_t kIconBytes = size_t{kIconSize} * kIconSize * 4;

uint32_t parse_component(std::string_view text, const std::string& version) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size())
    throw std::runtime_error("configuration: version is not major.minor.patch: " + version);
  return value;
}

}  // namespace

PackageInfo make_package_info(const AppConfig& config) {
  std::string_view version = config.version;
  size_t first = version.find('.');
  size_t second = first == std::string_view::npos ? first : version.find('.', first + 1);
  if (second == std::string_view::npos)
    throw std::runtime_error("configuration: version is not major.minor.patch: " + config.version);
  PackageInfo info;
  info.name = config.product_name;
  // For "1.0.19" the dots are at 1 and 3, giving "1", "0" and "19".
  info.major = parse_component(version.substr(0, first), config.version);
  info.minor = parse_component(version.substr(first + 1, second - first - 1), config.version);
  info.patch = parse_component(version.substr(second + 1), config.version);
  info.description = config.description;
  info.binary_name = config.binary_name;
  return info;
}

AppContext generate_application_context() {
  AppContext context;
  context.config = parse_app_config(embedded_config_json());
  apply_update_settings_from_environment(context.config.updater);
  apply_helper_settings_from_environment(context.config.helpers);
  // Must follow the environment's overrides, or the commands would be given the built-in places.
  commands::configure_helper_programs(context.config.helpers);
  context.package = make_package_info(context.config);
  std::span<const uint8_t> icon = embedded_window_icon_rgba();
  // 32 * 32 * 4 is 4096 bytes; the width and height set below hold only for exactly that size.
  if (icon.size() != kIconBytes) throw std::runtime_error("window icon is not 32 x 32 RGBA");
  context.icon = WindowIcon{kIconSize, kIconSize, icon};
  context.assets = &assets::embedded_asset_table();
  return context;
}

}  // namespace quillspan::shell
