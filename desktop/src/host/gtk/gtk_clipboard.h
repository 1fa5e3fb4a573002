// The CLIPBOARD selection's text through GTK.
#pragma once

#include "platform/clipboard.h"

namespace quillspan::host::gtk {

class GtkPlatformClipboard final : public platform::Clipboard {
 public:
  void read_text(std::function<void(std::optional<std::string>)> done) override;
  void write_text(const std::string& text) override;
};

}  // namespace quillspan::host::gtk
