/*
 * Reads and writes the desktop clipboard's text, with reads answered through a callback once the
 * selection's owner replies.
 */
#include "gtk_clipboard.h"

#include <gtk/gtk.h>

#include <memory>

namespace quillspan::host::gtk {

using Done = std::function<void(std::optional<std::string>)>;

void GtkPlatformClipboard::read_text(Done done) {
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        // Takes back the heap copy made for this request, so it is freed after its one call. Null
        // text means the clipboard holds no text.
        std::unique_ptr<Done> answer(static_cast<Done*>(data));
        (*answer)(text ? std::optional<std::string>(text) : std::nullopt);
      },
      new Done(std::move(done)));
}

void GtkPlatformClipboard::write_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.c_str(), gint(text.size()));
  // Asks the clipboard manager to keep the text, so it can outlive this process.
  gtk_clipboard_store(clipboard);
}

}  // namespace quillspan::host::gtk
