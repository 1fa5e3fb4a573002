// What the update service is configured with, and where the running program
// lies on disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/outcome.h"
#include "transfer_limits.h"

namespace quillspan::update {

// The target and architecture this build fills into the endpoint and joins
// into the manifest's platform key.
inline constexpr std::string_view k_target = "linux";
inline constexpr std::string_view k_arch = "x86_64";

// "linux-x86_64": the key of this platform in a manifest's "platforms".
std::string platform_key();

struct UpdateSettings {
  std::vector<std::string> endpoints;  // URL templates, tried in order
  std::string pubkey;                  // base64 of the minisign public-key text
  std::string ca_file;                 // extra trusted CA file; empty: the system's
  std::string install_dir;             // empty: the folder holding the running program
  std::string current_version;         // the package version, "1.0.19"
  std::string identifier;              // "com.quillspan.app": what an install folder's marker names
  std::filesystem::path data_folder;   // the application's data folder: downloads, the installed version
  TransferLimits limits;
};

struct ProgramLocation {
  std::filesystem::path install_dir;  // the folder an install replaces
  std::filesystem::path program;      // the program a restart starts
};

// Finds the running program through /proc/self/exe. The install folder is
// `install_dir_override` when it is not empty, else the program's folder
// (an install then still needs the folder's owner marker);
// the program to restart is the file of the running program's name in the
// install folder, so that a restart after an install starts the new one.
// Call at start-up, before any install moves the running folder aside.
// Fails when the running program cannot be found or the override is not an
// absolute path.
commands::Outcome<ProgramLocation> locate_program(const std::string& install_dir_override);

}  // namespace quillspan::update
