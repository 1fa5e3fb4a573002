/*
 * Decides whether an entry of an update package may be written, and under what path and permission
 * bits. An entry path is first reduced to its plain components; the checks on kind and link target
 * then work on that cleaned path, where an empty string means the package root. Everything is
 * judged from the text of the paths, without touching the disk.
 */
#include "package_entries.h"

#include <vector>

namespace quillspan::update {
namespace {

using commands::Outcome;

constexpr std::string_view k_parent = "..";
constexpr std::string_view k_current = ".";

// The non-empty components of `path` other than ".".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  // The bound is `<=` so that an empty last component is visited too; once `end` is the size,
  // `start` moves past it and the loop stops.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != k_current) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// `path` must be cleaned and not empty, since the depth is its component count minus one;
// check_entry refuses an empty link path before calling this.
Status check_symlink(std::string_view path, std::string_view target) {
  const std::string shown = std::string(path) + " -> " + std::string(target);
  if (target.empty() || target.front() == '/')
    return Status::failure("The update package has a link that points outside its folder: " + shown);
  // The link's folder is a real folder of the package (links are never
  // written through), so leading ".." steps stay inside while they climb no
  // higher than its depth, and steps down from there stay inside too.
  size_t depth = components(path).size() - 1;
  // For the link "a/b/link" the depth is 2: "../../c" passes, while a third ".." finds depth 0 and
  // fails. A ".." after a named component, as in "x/../y", fails at any depth, because "x" may
  // itself be a link that leads elsewhere.
  bool descending = false;
  for (std::string_view part : components(target)) {
    if (part != k_parent) {
      descending = true;
      continue;
    }
    if (descending || depth == 0)
      return Status::failure("The update package has a link that points outside its folder: " + shown);
    --depth;
  }
  return done();
}

}  // namespace

Outcome<std::string> clean_entry_path(std::string_view path) {
  if (path.starts_with('/'))
    return Outcome<std::string>::failure("The update package has an entry with an absolute path: " + std::string(path));
  std::string cleaned;
  for (std::string_view part : components(path)) {
    if (part == k_parent)
      return Outcome<std::string>::failure("The update package has an entry that leaves its folder: " +
                                           std::string(path));
    if (!cleaned.empty()) cleaned += '/';
    cleaned += part;
  }
  return Outcome<std::string>::success(std::move(cleaned));
}

Status check_entry(std::string_view path, EntryKind kind, std::string_view target) {
  if (kind == EntryKind::other)
    return Status::failure("The update package has an entry of a kind that cannot be installed: " + std::string(path));
  if (path.empty() && kind != EntryKind::directory)
    return Status::failure("The update package's root entry is not a folder");
  if (kind == EntryKind::symlink) return check_symlink(path, target);
  if (kind == EntryKind::hardlink) {
    // A hard link's target is read from the package root, not from the link's folder, so it obeys
    // the same rules as an entry path. An empty result would name the root folder itself.
    const Outcome<std::string> cleaned = clean_entry_path(target);
    if (!cleaned.ok() || cleaned.value().empty())
      return Status::failure("The update package has a link that points outside its folder: " + std::string(path) +
                             " => " + std::string(target));
  }
  return done();
}

mode_t installed_mode(EntryKind kind, mode_t packaged) {
  constexpr mode_t k_folder_or_program = 0755;
  constexpr mode_t k_data_file = 0644;
  constexpr mode_t k_any_execute = 0111;
  if (kind == EntryKind::directory) return k_folder_or_program;
  // One execute bit is enough: 0744 becomes 0755, while 0640 becomes 0644.
  return (packaged & k_any_execute) ? k_folder_or_program : k_data_file;
}

}  // namespace quillspan::update
