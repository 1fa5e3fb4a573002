/*
 * Runs the open and save panels and turns the chosen locations into JSON answers. The open
 * commands share one path from panel to file read to record, and the save commands share another
 * from panel to decoding to file replacement. Cancelling counts as a successful command with an
 * empty answer, whereas a location without a local path is an error except when several files are
 * opened. No state is kept between calls.
 */
#include "file_dialog_commands.h"

#include "base64.h"
#include "download_name.h"
#include "file_io.h"
#include "path_text.h"

namespace quillspan::commands {

using platform::ChosenLocation;
using platform::FileDialogs;
using platform::FileFilter;

namespace {

using nlohmann::ordered_json;

constexpr const char* k_invalid_path_type = "Invalid path type";
constexpr const char* k_read_failed = "Failed to read file: ";
constexpr const char* k_decode_failed = "Failed to decode base64: ";
constexpr const char* k_write_failed = "Failed to write file: ";
constexpr const char* k_default_save_filter = "Files";

// Extensions are listed without their dot, the form that `save_file_filter` also produces.
const FileFilter k_pdf_filter{"PDF Files", {"pdf"}};
const FileFilter k_image_filter{"Images", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}};
const FileFilter k_certificate_filter{"Certificates", {"p12", "pfx"}};
const FileFilter k_pdf_and_images_filter{"PDF and Images", {"pdf", "png", "jpg", "jpeg", "gif", "webp", "bmp"}};

// The `OpenedFile` record for a local path, or the read failure.
CommandResult opened_file(const std::string& path, const char* fallback_name) {
  auto bytes = read_whole_file(path);
  if (!bytes.ok()) return CommandResult::failure(k_read_failed + bytes.error());
  std::string name = lossy_utf8(last_path_component(path));
  // Covers a path whose last component is empty, so the page still gets a usable name.
  if (name.empty()) name = fallback_name;
  ordered_json record;
  record["path"] = lossy_utf8(path);
  record["name"] = std::move(name);
  // Moved rather than copied, since the buffer holds the whole file.
  record["data"] = ordered_json::binary(std::move(bytes.value()));
  return CommandResult::success(std::move(record));
}

CommandResult open_single(FileDialogs& dialogs, const FileFilter& filter, const char* fallback_name) {
  const auto chosen = dialogs.choose_open(filter, false);
  // An empty choice means the panel was cancelled; it has to be tested before `front()`, which
  // needs at least one element.
  if (chosen.empty()) return CommandResult::success(nullptr);
  if (!chosen.front().path) return CommandResult::failure(k_invalid_path_type);
  return opened_file(*chosen.front().path, fallback_name);
}

ordered_json save_result(bool success, const std::string& path) {
  ordered_json result;
  result["success"] = success;
  result["path"] = path;
  return result;
}

// The routine both save commands share.
CommandResult save_with_panel(FileDialogs& dialogs, const FileFilter& filter, const FileData& data,
                              const std::string& suggested_name) {
  // The panel joins its default name to the folder it shows: a name that
  // walks out of it ("../x") is reduced to its plain file name first.
  const auto chosen = dialogs.choose_save(filter, plain_download_name(suggested_name));
  // The outcome is a success whose record says false, so the page can tell a cancelled panel from
  // a failed write.
  if (!chosen) return CommandResult::success(save_result(false, ""));
  if (!chosen->path) return CommandResult::failure(k_invalid_path_type);
  // Decoding waits until a file is chosen, so bad data still shows the panel
  // and then writes nothing.
  auto bytes = data.bytes();
  // Returning here leaves the chosen file as it was, because nothing has been opened for writing
  // yet.
  if (!bytes.ok()) return CommandResult::failure(k_decode_failed + bytes.error());
  // `bytes` may be a view into `data`, which the caller's reference keeps alive through the write.
  if (auto error = replace_file_contents(*chosen->path, bytes.value()))
    return CommandResult::failure(k_write_failed + *error);
  return CommandResult::success(save_result(true, lossy_utf8(*chosen->path)));
}

}  // namespace

CommandResult open_pdf_dialog(FileDialogs& dialogs) {
  return open_single(dialogs, k_pdf_filter, "document.pdf");
}

CommandResult open_image_dialog(FileDialogs& dialogs) {
  return open_single(dialogs, k_image_filter, "image.png");
}

CommandResult open_certificate_dialog(FileDialogs& dialogs) {
  return open_single(dialogs, k_certificate_filter, "certificate.p12");
}

CommandResult open_files_dialog(FileDialogs& dialogs) {
  // Starts as an array because a default JSON value is null, and cancelling must answer [].
  ordered_json records = ordered_json::array();
  for (const auto& location : dialogs.choose_open(k_pdf_and_images_filter, true)) {
    if (!location.path) continue;
    auto record = opened_file(*location.path, "file");
    // Records already read are discarded, so the page gets either every local file it chose or an
    // error.
    if (!record.ok()) return record;
    records.push_back(std::move(record.value()));
  }
  return CommandResult::success(std::move(records));
}

CommandResult save_pdf_dialog(FileDialogs& dialogs, const FileData& data, const std::string& suggested_name) {
  return save_with_panel(dialogs, k_pdf_filter, data, suggested_name);
}

CommandResult save_file_dialog(FileDialogs& dialogs, const FileData& data, const std::string& suggested_name,
                               const std::optional<std::string>& filter_name,
                               const std::optional<std::vector<std::string>>& extensions) {
  return save_with_panel(dialogs, save_file_filter(suggested_name, filter_name, extensions), data, suggested_name);
}

FileFilter save_file_filter(const std::string& suggested_name, const std::optional<std::string>& filter_name,
                            const std::optional<std::vector<std::string>>& extensions) {
  // The label and the extensions fall back independently, so a caller may give one without the
  // other. A given list is used even when it is empty.
  FileFilter filter;
  filter.label = filter_name.value_or(k_default_save_filter);
  if (extensions) {
    filter.extensions = *extensions;
  } else {
    const auto dot = suggested_name.find_last_of('.');
    // "report.tar.gz" gives "gz". Without a dot, "notes" gives "notes"; with a final dot, "notes."
    // gives an empty extension, as `substr` at the end of a string is allowed.
    filter.extensions = {dot == std::string::npos ? suggested_name : suggested_name.substr(dot + 1)};
  }
  return filter;
}

}  // namespace quillspan::commands
