/*
 * Shows a message over the parent window and returns at once; the caller learns of the dismissal
 * through its callback. The callback is owned by the dialog's signal connection and is freed with
 * it.
 */
#include "gtk_message_dialogs.h"

namespace quillspan::host::gtk {
namespace {

GtkMessageType message_type(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case platform::MessageKind::error:
      return GTK_MESSAGE_ERROR;
    case platform::MessageKind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

}  // namespace

void GtkMessageDialogs::show_message(const platform::MessageRequest& request, std::function<void()> closed) {
  // The "%s" format keeps percent signs in the message literal, so "50% done" shows as written.
  GtkWidget* dialog = gtk_message_dialog_new(m_parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(request.kind),
                                             GTK_BUTTONS_NONE, "%s", request.message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.value_or("_OK").c_str(), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  using Closed = std::function<void()>;
  // The response value is ignored: the button, Escape and the title bar's close all count as
  // closed.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, int, gpointer data) {
        (*static_cast<Closed*>(data))();
        // A response does not remove a GtkDialog by itself; destroying it also drops the
        // connection and with it the callback.
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      new Closed(std::move(closed)), [](gpointer data, GClosure*) { delete static_cast<Closed*>(data); },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quillspan::host::gtk
