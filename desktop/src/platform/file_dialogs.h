// The system file panels as the file dialog commands see them. The GTK
// implementation lives in the host; tests use a fake.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillspan::platform {

// One filter of a panel: a label and extensions without dots, matched in any
// letter case. An empty extension matches names ending with ".".
struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;
};

// One chosen location. `path` holds the file-system path bytes when the panel
// reported a local file; otherwise (a remote or virtual location) it is empty.
struct ChosenLocation {
  std::optional<std::string> path;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // Shows an open panel with `filter` and waits for the user. Answers the
  // chosen locations in the panel's order; an empty list when cancelled.
  // Called on a worker thread; the panel itself runs on the main thread.
  virtual std::vector<ChosenLocation> choose_open(const FileFilter& filter, bool multiple) = 0;

  // Shows a save panel with `filter` and `default_name` and waits for the
  // user. Answers nothing when cancelled. Called on a worker thread.
  virtual std::optional<ChosenLocation> choose_save(const FileFilter& filter, const std::string& default_name) = 0;
};

}  // namespace quillspan::platform
