/*
 * Answers WebKit's file requests with a modal GTK open dialog that does not block the main loop.
 * The signal handler shows the dialog and returns at once; the response handler later passes the
 * chosen names, or a cancellation, to the request. The request is kept alive in between by a
 * reference taken in the first handler and dropped in the second.
 */
#include "file_chooser.h"

#include <vector>

namespace quillspan::host {
namespace {

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> names;
    // The array borrows the list's strings, so the list is freed only after WebKit has been given
    // the names.
    for (GSList* item = files; item; item = item->next) names.push_back(static_cast<const gchar*>(item->data));
    // WebKit finds the end of the array by its null entry.
    names.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, names.data());
    g_slist_free_full(files, g_free);
  } else {
    // Closing the dialog by its title bar or Escape also lands here, so the page's request still
    // gets an answer.
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(request);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", GTK_WINDOW(data), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog),
                                       webkit_file_chooser_request_get_select_multiple(request));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The handler returns before the user has chosen; without this reference WebKit could drop the
  // request while the dialog is open.
  g_object_ref(request);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
  gtk_widget_show(dialog);
  // TRUE tells WebKit the request is handled, which keeps its own default chooser from opening.
  return TRUE;
}

}  // namespace

void install_file_chooser(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), parent);
}

}  // namespace quillspan::host
