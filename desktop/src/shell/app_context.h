// The application context: everything the host is given at start-up. Built
// once on the context thread and read-only afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app_config.h"

namespace quillspan::assets {
struct AssetTable;
}

namespace quillspan::shell {

struct PackageInfo {
  std::string name;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
  std::string description;
  std::string binary_name;
};

// Window icon pixels: RGBA, 8 bits a channel, rows top to bottom.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> rgba;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  WindowIcon icon;
  const assets::AssetTable* assets = nullptr;
};

// Parses "major.minor.patch". Throws std::runtime_error on anything else.
PackageInfo make_package_info(const AppConfig& config);

// Builds the context from the data compiled into the program. Throws
// std::runtime_error when the built-in configuration or icon is unusable.
AppContext generate_application_context();

}  // namespace quillspan::shell
