// The file panels of the file dialog commands as GTK file chooser dialogs.
#pragma once

#include "commands/file_dialogs.h"

namespace quillspan::host::services {

// Shows each panel on the main thread while the calling worker waits. The
// panels have no title, parent or starting folder; the one filter matches the
// extensions in any letter case. Must not be called on the main thread.
class GtkFileDialogs final : public commands::FileDialogs {
 public:
  std::vector<commands::ChosenLocation> choose_open(const commands::FileFilter& filter, bool multiple) override;
  std::optional<commands::ChosenLocation> choose_save(const commands::FileFilter& filter,
                                                      const std::string& default_name) override;
};

}  // namespace quillspan::host::services
