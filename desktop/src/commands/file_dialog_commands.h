// The six file dialog commands: open panels that answer files as base64 and
// save panels that write base64 data the page sends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_data.h"
#include "outcome.h"
#include "platform/file_dialogs.h"

namespace quillspan::commands {

// Each open command answers an `OpenedFile` {"path", "name", "data"} or null
// ("data" a binary value: the bridge hands it on as bytes or as base64 text)
// when cancelled; it fails with "Invalid path type" for a location that is not
// a local file and with "Failed to read file: <cause>" when reading fails.
CommandResult open_pdf_dialog(platform::FileDialogs& dialogs);
CommandResult open_image_dialog(platform::FileDialogs& dialogs);
CommandResult open_certificate_dialog(platform::FileDialogs& dialogs);

// Answers an array of `OpenedFile` in the panel's order ([] when cancelled);
// locations that are not local files are skipped. The first file that cannot
// be read fails the whole command with "Failed to read file: <cause>".
CommandResult open_files_dialog(platform::FileDialogs& dialogs);

// The save commands answer a `SaveDialogResult` {"success", "path"}:
// {false, ""} when cancelled. The panel's default name is `suggested_name`
// reduced to a plain file name (`plain_download_name`: no folders, no
// leading dots, "download" when nothing is left). After a file is chosen, `data` (bytes, or text)
// is decoded
// ("Failed to decode base64: <cause>") and written in full, replacing the
// old contents only once all bytes are safely on disk ("Failed to write file:
// <cause>"). A location that is not a local file fails with "Invalid path type".
CommandResult save_pdf_dialog(platform::FileDialogs& dialogs, const FileData& data, const std::string& suggested_name);
CommandResult save_file_dialog(platform::FileDialogs& dialogs, const FileData& data, const std::string& suggested_name,
                               const std::optional<std::string>& filter_name,
                               const std::optional<std::vector<std::string>>& extensions);

// The filter of `save_file_dialog`: `filter_name` or "Files"; `extensions` as
// given, else the one extension after the last "." of `suggested_name` (the
// whole name without a ".", empty text after a final ".").
platform::FileFilter save_file_filter(const std::string& suggested_name, const std::optional<std::string>& filter_name,
                                      const std::optional<std::vector<std::string>>& extensions);

}  // namespace quillspan::commands
