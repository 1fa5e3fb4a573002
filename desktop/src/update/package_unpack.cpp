#include "package_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <system_error>

#include "package_entries.h"

namespace quillspan::update {
namespace {

namespace fs = std::filesystem;
using commands::Outcome;

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

// Owners are never restored; links are never followed while writing. The
// permission bits written are the installed ones (`installed_mode`), set
// exactly, without the umask.
constexpr int k_extract_flags =
    ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

std::string reason(archive* a, const char* what) {
  const char* text = archive_error_string(a);
  return std::string("The update package cannot be unpacked: ") + what + (text ? std::string(": ") + text : "");
}

EntryKind kind_of(archive_entry* entry) {
  if (archive_entry_hardlink(entry)) return EntryKind::hardlink;
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      return EntryKind::directory;
    case AE_IFREG:
      return EntryKind::file;
    case AE_IFLNK:
      return EntryKind::symlink;
    default:
      return EntryKind::other;
  }
}

Status copy_data(archive* reader, archive* writer) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int read = archive_read_data_block(reader, &block, &size, &offset);
    if (read == ARCHIVE_EOF) return done();
    if (read != ARCHIVE_OK) return Status::failure(reason(reader, "reading an entry"));
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
      return Status::failure(reason(writer, "writing an entry"));
  }
}

// Points `entry` into `root` after checking it; `skip` is set for the root
// folder's own entry, which the caller does not write.
Status place_entry(archive_entry* entry, const fs::path& root, bool& skip) {
  const char* raw_path = archive_entry_pathname(entry);
  const Outcome<std::string> path = clean_entry_path(raw_path ? raw_path : "");
  if (!path.ok()) return Status::failure(path.error());
  const EntryKind kind = kind_of(entry);
  const char* hardlink = archive_entry_hardlink(entry);
  const char* symlink = archive_entry_symlink(entry);
  const std::string target = hardlink ? hardlink : symlink ? symlink : "";
  if (Status checked = check_entry(path.value(), kind, target); !checked.ok()) return checked;
  skip = path.value().empty();
  // A link has no bits of its own; a hard link shares its target's file.
  if (kind != EntryKind::symlink) archive_entry_set_perm(entry, installed_mode(kind, archive_entry_perm(entry)));
  archive_entry_set_pathname(entry, (root / path.value()).c_str());
  if (kind == EntryKind::hardlink) archive_entry_set_hardlink(entry, (root / clean_entry_path(target).value()).c_str());
  return done();
}

Status unpack_entries(archive* reader, archive* writer, const fs::path& root) {
  bool any = false;
  for (;;) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader, &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return Status::failure(reason(reader, "reading the archive"));
    if (archive_filter_code(reader, 0) != ARCHIVE_FILTER_GZIP)
      return Status::failure("The update package cannot be unpacked: it is not gzip-compressed");
    bool skip = false;
    if (Status placed = place_entry(entry, root, skip); !placed.ok()) return placed;
    any = true;
    if (skip) continue;
    if (archive_write_header(writer, entry) != ARCHIVE_OK) return Status::failure(reason(writer, "writing an entry"));
    if (archive_entry_size(entry) > 0)
      if (Status copied = copy_data(reader, writer); !copied.ok()) return copied;
    if (archive_write_finish_entry(writer) != ARCHIVE_OK) return Status::failure(reason(writer, "writing an entry"));
  }
  if (!any) return Status::failure("The update package holds no files");
  // Folder permissions and times are applied when the writer closes.
  if (archive_write_close(writer) != ARCHIVE_OK) return Status::failure(reason(writer, "finishing the folders"));
  return done();
}

}  // namespace

namespace {

// Opens `reader` on the package with `open`, then unpacks it into `folder`.
template <typename Open>
Status unpack_with(const fs::path& folder, Open open) {
  std::error_code error;
  // Writing refuses paths through links, so the root is named by its real
  // path: a link among its ancestors is not the package's doing.
  const fs::path root = fs::canonical(folder, error);
  if (error) return Status::failure("Cannot use the folder " + folder.string() + ": " + error.message());

  Reader reader(archive_read_new());
  Writer writer(archive_write_disk_new());
  if (!reader || !writer) return Status::failure("The update package cannot be unpacked: out of memory");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_write_disk_set_options(writer.get(), k_extract_flags);
  if (open(reader.get()) != ARCHIVE_OK) return Status::failure(reason(reader.get(), "not a gzip tar archive"));
  return unpack_entries(reader.get(), writer.get(), root);
}

constexpr size_t k_read_block_bytes = 256 * 1024;

}  // namespace

Status unpack_package(std::string_view package, const fs::path& folder) {
  return unpack_with(
      folder, [package](archive* reader) { return archive_read_open_memory(reader, package.data(), package.size()); });
}

Status unpack_package_file(const fs::path& package, const fs::path& folder) {
  return unpack_with(folder, [&package](archive* reader) {
    return archive_read_open_filename(reader, package.c_str(), k_read_block_bytes);
  });
}

}  // namespace quillspan::update
