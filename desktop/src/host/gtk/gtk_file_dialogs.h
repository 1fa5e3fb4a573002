// The file panels of the file dialog commands as GTK file chooser dialogs.
#pragma once

#include "platform/file_dialogs.h"

namespace quillspan::host::services {

// Shows each panel on the main thread while the calling worker waits. The
// panels have no title, parent or starting folder; the one filter matches the
// extensions in any letter case. Must not be called on the main thread.
class GtkFileDialogs final : public platform::FileDialogs {
 public:
  std::vector<platform::ChosenLocation> choose_open(const platform::FileFilter& filter, bool multiple) override;
  std::optional<platform::ChosenLocation> choose_save(const platform::FileFilter& filter,
                                                      const std::string& default_name) override;
};

}  // namespace quillspan::host::services
