// Message dialogs as GtkMessageDialog over the main window.
#pragma once

#include <gtk/gtk.h>

#include "platform/message_dialogs.h"

namespace quillspan::host::gtk {

class GtkMessageDialogs final : public platform::MessageDialogs {
 public:
  explicit GtkMessageDialogs(GtkWindow* parent) : m_parent(parent) {}

  // Non-modal, destroyed with its parent; the button text defaults to "_OK".
  void show_message(const platform::MessageRequest& request, std::function<void()> closed) override;

 private:
  GtkWindow* m_parent;
};

}  // namespace quillspan::host::gtk
