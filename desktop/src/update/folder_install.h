// Installs a verified package by replacing the install folder with a new
// folder unpacked beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "status.h"

namespace quillspan::update {

// rename(2) or a stand-in for tests: 0 on success, else -1 with errno set.
using RenameFolder = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The system's rename(2).
int rename_folder(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `install_dir` to `aside` (an empty folder it replaces), then
// `new_folder` to `install_dir`; when the second move fails, moves the old
// folder back. Fails with the move's reason; when even the move back fails,
// the text names `aside`, which then holds the previous version.
Status replace_folder(const std::filesystem::path& new_folder, const std::filesystem::path& install_dir,
                      const std::filesystem::path& aside, const RenameFolder& rename = rename_folder);

// Where an update goes: a folder that the application owns.
struct InstallTarget {
  std::filesystem::path install_dir;
  std::string program_name;  // the executable the package must hold
  std::string identifier;    // what the folder's owner marker must name
};

// Checks an unpacked package before it replaces the installed version.
using PackageCheck = std::function<Status(const std::filesystem::path& unpacked)>;

// Fails unless `install_dir` holds the owner marker naming `identifier`:
// an update never replaces a folder the application does not own.
Status check_owned_folder(const std::filesystem::path& install_dir, const std::string& identifier);

// Replaces the contents of the target's install folder with those of the
// gzip tar file `package`: checks that the folder is the application's own
// and writable, unpacks the package into a new folder beside it, checks that
// it holds the executable file `program_name`, runs `check` on it, gives it
// the owner marker (a marker naming another application is refused) and the
// old folder's permissions and swaps the two (`replace_folder`); the old
// version is then removed. Any failure leaves the install folder as it was
// and removes what it made.
Status install_package(const std::filesystem::path& package, const InstallTarget& target, const PackageCheck& check,
                       const RenameFolder& rename = rename_folder);

}  // namespace quillspan::update
