/*
 * Swaps an installed folder for a new version using two renames within the same parent folder. The
 * new version is unpacked, checked, marked, given its permissions and synced under a hidden
 * temporary name, so the installed version stays untouched until the renames. A guard object
 * deletes the temporary folder on every early return and is released once that folder has become
 * the install folder. The old version waits in a second temporary folder, from which it is moved
 * back if the second rename fails.
 */
#include "folder_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include <fstream>

#include "commands/file_io.h"
#include "install_layout.h"
#include "package_unpack.h"

namespace quillspan::update {
namespace {

namespace fs = std::filesystem;
using commands::Outcome;

// mkdtemp requires the pattern to end in six X characters, which it replaces to make the name
// unique.
constexpr std::string_view k_new_suffix = ".new-XXXXXX";
constexpr std::string_view k_old_suffix = ".old-XXXXXX";

std::string errno_text(int error) {
  return std::strerror(error);
}

// A new empty folder beside `install_dir`, hidden and named after it.
Outcome<fs::path> make_sibling_folder(const fs::path& install_dir, std::string_view suffix) {
  // For /opt/app and the first suffix the pattern is /opt/.app.new-XXXXXX. Staying in the same
  // parent matters because rename cannot move a folder to another file system.
  std::string pattern = (install_dir.parent_path() / ("." + install_dir.filename().string())).string();
  pattern += suffix;
  if (!mkdtemp(pattern.data()))
    return Outcome<fs::path>::failure("Cannot create a folder beside " + install_dir.string() + ": " +
                                      errno_text(errno));
  return Outcome<fs::path>::success(fs::path(pattern));
}

// Removes the folder it holds, with its contents, unless released.
class OwnedFolder {
 public:
  explicit OwnedFolder(fs::path path) : m_path(std::move(path)) {}
  ~OwnedFolder() {
    std::error_code ignored;  // nothing more can be done about a folder that will not go
    // An empty path means released; nothing is removed then.
    if (!m_path.empty()) fs::remove_all(m_path, ignored);
  }
  // A copy would make two destructors remove the same folder.
  OwnedFolder(const OwnedFolder&) = delete;
  OwnedFolder& operator=(const OwnedFolder&) = delete;
  const fs::path& path() const { return m_path; }
  void release() { m_path.clear(); }

 private:
  fs::path m_path;
};

Status check_writable(const fs::path& install_dir) {
  // The temporary folders and both renames change entries of the parent, and removing the old
  // version deletes entries of the install folder, so write and search rights are needed on both.
  for (const fs::path& folder : {install_dir.parent_path(), install_dir})
    if (access(folder.c_str(), W_OK | X_OK) != 0)
      return Status::failure("Cannot install the update: no permission to write to " + folder.string() +
                             "; update with the rights of the folder's owner");
  return done();
}

// The marker's text without its final line feed; nothing when it is absent
// or is not a small regular file.
std::optional<std::string> read_marker(const fs::path& folder) {
  const fs::path marker = folder / k_owner_marker_file;
  struct stat info {};
  constexpr off_t k_marker_max_bytes = 256;
  // lstat does not follow links, so a symbolic link counts as no marker even when it points to a
  // regular file. A file of 256 bytes is still read, one of 257 is not.
  if (lstat(marker.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > k_marker_max_bytes)
    return std::nullopt;
  std::ifstream in(marker, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Just one line feed goes: "com.quillspan.app\n" matches that identifier, while a "\r\n" ending
  // leaves the "\r" and does not.
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// A package may bring its own marker, which must then equal the identifier; without one, the
// marker is written here, so that the next update finds the folder owned.
Status mark_owned(const fs::path& folder, const std::string& identifier) {
  if (const std::optional<std::string> marker = read_marker(folder)) {
    if (*marker != identifier)
      return Status::failure("The update package is for another application (" + *marker + ")");
    return done();
  }
  // read_marker also answers nothing for a marker it declines to read; this stops a folder or an
  // oversized file of that name from being taken for a missing marker.
  if (fs::exists(folder / k_owner_marker_file))
    return Status::failure("The update package's " + std::string(k_owner_marker_file) + " is not a file");
  std::ofstream out(folder / k_owner_marker_file, std::ios::binary);
  out << identifier << '\n';
  // Closing flushes the buffered text, so a failed write shows in the stream's state before it is
  // tested.
  out.close();
  if (!out) return Status::failure("Cannot mark the new version's folder as the application's own");
  return done();
}

Status check_program(const fs::path& folder, const std::string& program_name) {
  struct stat info {};
  const fs::path program = folder / program_name;
  // The owner's execute bit decides: mode 0755 passes, 0644 fails. A symbolic link fails too, as
  // lstat reports the link itself.
  if (lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0)
    return Status::failure("The update package does not hold the program " + program_name);
  return done();
}

Status copy_mode(const fs::path& from, const fs::path& to) {
  struct stat info {};
  // mkdtemp creates folders with mode 0700, which would shut other users out of the program. The
  // mask drops the file type bits and keeps the permissions, so an install folder of mode 0755
  // yields 0755.
  if (stat(from.c_str(), &info) != 0 || chmod(to.c_str(), info.st_mode & ALLPERMS) != 0)
    return Status::failure("Cannot give the new folder the install folder's permissions: " + errno_text(errno));
  return done();
}

}  // namespace

int rename_folder(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

// Between the two renames no folder exists at install_dir. The first rename relies on aside being
// empty, as rename(2) refuses to replace a folder with contents.
Status replace_folder(const fs::path& new_folder, const fs::path& install_dir, const fs::path& aside,
                      const RenameFolder& rename) {
  if (rename(install_dir, aside) != 0)
    return Status::failure("Cannot move the installed version aside: " + errno_text(errno));
  if (rename(new_folder, install_dir) != 0) {
    // Saved first because the move back may overwrite errno, and both messages below report why
    // the second move failed.
    const int error = errno;
    if (rename(aside, install_dir) != 0)
      return Status::failure("Cannot move the new version into place (" + errno_text(error) +
                             ") nor the previous version back; it is kept in " + aside.string());
    return Status::failure("Cannot move the new version into place: " + errno_text(error));
  }
  return done();
}

Status check_owned_folder(const fs::path& install_dir, const std::string& identifier) {
  struct stat info {};
  if (stat(install_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Status::failure("Cannot install the update: the install folder " + install_dir.string() + " does not exist");
  // Comparing the optional directly also refuses a missing marker: an empty optional is unequal to
  // any string.
  if (read_marker(install_dir) != identifier)
    return Status::failure("Cannot install the update: " + install_dir.string() + " is not an install folder of " +
                           identifier + " (it holds no " + std::string(k_owner_marker_file) +
                           " file naming it); nothing was changed. Install the program with its installer to "
                           "receive updates");
  return done();
}

Status install_package(const fs::path& package, const InstallTarget& target, const PackageCheck& check,
                       const RenameFolder& rename) {
  const fs::path& install_dir = target.install_dir;
  // Ownership and permissions are checked before anything is created, so a refusal here leaves
  // nothing to clean up.
  if (Status owned = check_owned_folder(install_dir, target.identifier); !owned.ok()) return owned;
  if (Status writable = check_writable(install_dir); !writable.ok()) return writable;
  const Outcome<fs::path> made = make_sibling_folder(install_dir, k_new_suffix);
  if (!made.ok()) return Status::failure(made.error());
  OwnedFolder unpacked(made.value());
  if (Status status = unpack_package_file(package, unpacked.path()); !status.ok()) return status;
  if (Status status = check_program(unpacked.path(), target.program_name); !status.ok()) return status;
  // Runs before the marker is added, so the check sees the folder as the package delivered it. An
  // empty function skips this step.
  if (check)
    if (Status status = check(unpacked.path()); !status.ok()) return status;
  if (Status status = mark_owned(unpacked.path(), target.identifier); !status.ok()) return status;
  if (Status status = copy_mode(install_dir, unpacked.path()); !status.ok()) return status;
  // Every file of the new version reaches the disk before it is put in
  // place, so a crash after the swap cannot leave a torn program.
  if (auto failed = commands::sync_tree(unpacked.path().string()))
    return Status::failure("Cannot write the update to disk: " + *failed);

  // No guard holds this folder: if the move back fails, it contains the only copy of the old
  // version and must outlast this call.
  const Outcome<fs::path> aside = make_sibling_folder(install_dir, k_old_suffix);
  if (!aside.ok()) return Status::failure(aside.error());
  const Status replaced = replace_folder(unpacked.path(), install_dir, aside.value(), rename);
  if (replaced.ok()) {
    // The folder now stands at install_dir, and its temporary path is no longer the guard's to
    // remove.
    unpacked.release();
    // The two renames last only once the folder holding them is synced.
    if (auto failed = commands::sync_folder(install_dir.parent_path().string()))
      std::fprintf(stderr, "quillspan: the installed update may not survive a crash: %s\n", failed->c_str());
  }
  // After a success `aside` holds the old version; after a failure it is
  // empty or gone, unless the old version could not be moved back.
  std::error_code error;
  // If install_dir is missing after a failure, or cannot be examined, aside is kept. A failed
  // removal does not change the result, since the swap is already decided.
  if (replaced.ok() || fs::exists(install_dir, error)) fs::remove_all(aside.value(), error);
  return replaced;
}

}  // namespace quillspan::update
