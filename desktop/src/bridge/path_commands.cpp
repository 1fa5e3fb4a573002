/*
 * Registers handlers that answer path questions from the text of the path. Only resolve looks
 * outside its arguments, for the working folder, and resolve_directory asks the resolver it was
 * given. Except for is_absolute, the handlers pass their paths through normalized(), so dot
 * segments and a trailing slash do not change an answer.
 */
#include "path_commands.h"

#include <filesystem>

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
namespace fs = std::filesystem;

// Works on the text alone, so ".." removes the name before it even where that name is a symbolic
// link: "a/b/../c/" becomes "a/c/" and then "a/c". The size test keeps the root "/" whole, and an
// empty path comes out as ".".
std::string normalized(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

// Appending an absolute part discards what came before it: "a", "/b", "c" give "/b/c". An empty
// list gives an empty path, which normalized() turns into ".".
fs::path joined(const std::vector<std::string>& parts) {
  fs::path result;
  for (const auto& part : parts) result /= part;
  return result;
}

CommandResult basename(const HostCall& call) {
  ArgumentReader args(call.name, call.args);
  const fs::path path = normalized(args.required_string("path"));
  const auto ext = args.optional_string("ext");
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return CommandResult::failure("Path has no file name");
  if (ext && !ext->empty()) {
    const std::string suffix = ext->starts_with('.') ? *ext : "." + *ext;
    // The strict size comparison keeps a name that consists of the suffix alone: with ext "txt",
    // "note.txt" gives "note" but ".txt" stays ".txt".
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  }
  return CommandResult::success(name);
}

CommandResult dirname(const HostCall& call) {
  const fs::path path = normalized(ArgumentReader(call.name, call.args).required_string("path"));
  // The root has no relative part and a lone name such as "a" has no parent, so both fail; "/a"
  // passes and gives "/".
  if (!path.has_relative_path() || !path.has_parent_path()) return CommandResult::failure("Path has no parent");
  return CommandResult::success(normalized(path.parent_path()));
}

CommandResult extname(const HostCall& call) {
  const fs::path path = normalized(ArgumentReader(call.name, call.args).required_string("path"));
  const std::string extension = path.extension().string();
  // An extension of one character is a bare dot, as in "file."; a leading dot, as in ".profile",
  // starts no extension. Both fail, while "a.tar.gz" gives "gz".
  if (extension.size() < 2) return CommandResult::failure("Path has no extension");
  return CommandResult::success(extension.substr(1));
}

CommandResult resolve(const HostCall& call) {
  const auto parts = ArgumentReader(call.name, call.args).required_string_list("paths");
  std::error_code error;
  // The error_code overload reports a failure as a value instead of throwing, and the folder is
  // read anew on each call.
  const fs::path base = fs::current_path(error);
  if (error) return CommandResult::failure("Cannot read the working folder: " + error.message());
  return CommandResult::success(normalized(base / joined(parts)));
}

}  // namespace

void register_path_commands(HostCommandRegistry& registry, BaseDirectoryResolver base_directory) {
  registry.add("plugin:path|basename", answer_now(basename));
  registry.add("plugin:path|dirname", answer_now(dirname));
  registry.add("plugin:path|extname", answer_now(extname));
  registry.add("plugin:path|resolve", answer_now(resolve));
  registry.add("plugin:path|is_absolute", answer_now([](const HostCall& call) {
                 const fs::path path = ArgumentReader(call.name, call.args).required_string("path");
                 return CommandResult::success(path.is_absolute());
               }));
  registry.add("plugin:path|join", answer_now([](const HostCall& call) {
                 const auto parts = ArgumentReader(call.name, call.args).required_string_list("paths");
                 return CommandResult::success(normalized(joined(parts)));
               }));
  registry.add(
      "plugin:path|normalize", answer_now([](const HostCall& call) {
        return CommandResult::success(normalized(ArgumentReader(call.name, call.args).required_string("path")));
      }));
  // The resolver is captured by value because the parameter is gone once registration returns.
  registry.add("plugin:path|resolve_directory", answer_now([base_directory](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 const std::string directory = args.required_string("directory");
                 const auto path = args.optional_string("path");
                 const auto folder = base_directory(directory);
                 if (!folder) return CommandResult::failure("Unknown base directory: " + directory);
                 return CommandResult::success(normalized(path ? fs::path(*folder) / *path : fs::path(*folder)));
               }));
}

}  // namespace quillspan::bridge
