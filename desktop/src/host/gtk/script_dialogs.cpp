/*
 * Shows the page's confirm, prompt and before-unload questions as GTK dialogs without blocking in
 * the signal handler. on_script_dialog builds the dialog, takes a reference to WebKit's script
 * dialog and returns TRUE, which tells WebKit that the question is being handled. The page stays
 * waiting until on_response passes the answer on and closes the script dialog. A PendingDialog
 * carries what is needed from one step to the other.
 */
#include "script_dialogs.h"

#include <string>

#include "close_path.h"

namespace quillspan::host::services {
namespace {

constexpr int k_field_width_chars = 40;
// Shown when WebKit does not pass on the page's own text.
constexpr const char* k_leave_question = "You have unsaved changes. Are you sure you want to leave?";
constexpr const char* k_stay_label = "_Stay on Page";
constexpr const char* k_leave_label = "_Leave Page";

// Made for one dialog and deleted in its response handler. It owns a reference to `script` and,
// when set, to `view`; `entry` belongs to the dialog's widget tree. Which pointer is set tells
// on_response the kind of question.
struct PendingDialog {
  WebKitScriptDialog* script;
  GtkWidget* entry;               // the prompt's field; null for confirm
  WebKitWebView* view = nullptr;  // set for the before-unload question only
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  const bool ok = response == GTK_RESPONSE_OK;
  if (pending->view) {
    // Anything but "leave" (Escape, closing the dialog) keeps the page.
    webkit_script_dialog_confirm_set_confirmed(pending->script, ok ? TRUE : FALSE);
    // WebKit gets the answer first, then the close path. The view's reference is dropped last
    // because the close path still uses it.
    webkit_script_dialog_close(pending->script);
    answer_close_question(pending->view, ok);
    g_object_unref(pending->view);
  } else if (pending->entry) {
    // Leaving the text unset answers null, as Cancel must.
    if (ok) webkit_script_dialog_prompt_set_text(pending->script, gtk_entry_get_text(GTK_ENTRY(pending->entry)));
    webkit_script_dialog_close(pending->script);
  } else {
    webkit_script_dialog_confirm_set_confirmed(pending->script, ok ? TRUE : FALSE);
    webkit_script_dialog_close(pending->script);
  }
  webkit_script_dialog_unref(pending->script);
  delete pending;
  // Destroyed last, since the prompt's text is read from a field inside this dialog.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The leave question of the page's before-unload handler, in the desktop's
// own order: the safe answer (stay) first and as the default.
void show_leave_question(WebKitWebView* view, WebKitScriptDialog* script, GtkWindow* parent) {
  const char* page_text = webkit_script_dialog_get_message(script);
  const std::string text = page_text && *page_text ? page_text : k_leave_question;
  // The text goes in through "%s", so a percent sign in the page's message is not taken as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), k_stay_label, GTK_RESPONSE_CANCEL, k_leave_label, GTK_RESPONSE_OK,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // Both references are needed because the answer arrives after the signal handler has returned.
  auto* pending = new PendingDialog{webkit_script_dialog_ref(script), nullptr, WEBKIT_WEB_VIEW(g_object_ref(view))};
  // Set before the dialog appears; answer_close_question follows in on_response.
  mark_close_question_shown(view, true);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_window_present(GTK_WINDOW(dialog));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script, gpointer data) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    show_leave_question(view, script, static_cast<GtkWindow*>(data));
    return TRUE;
  }
  // FALSE leaves the other types, such as alerts, to WebKit's default handling.
  if (type != WEBKIT_SCRIPT_DIALOG_CONFIRM && type != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;

  auto* parent = static_cast<GtkWindow*>(data);
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s",
                                             webkit_script_dialog_get_message(script));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* pending = new PendingDialog{webkit_script_dialog_ref(script), nullptr};
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    pending->entry = gtk_entry_new();
    const char* initial = webkit_script_dialog_prompt_get_default_text(script);
    // A prompt without a default text may give null here, which becomes an empty field.
    gtk_entry_set_text(GTK_ENTRY(pending->entry), initial ? initial : "");
    // Enter in the field triggers the default response, set to OK above.
    gtk_entry_set_activates_default(GTK_ENTRY(pending->entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(pending->entry), k_field_width_chars);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(area), pending->entry);
    // Presenting the window does not show a child added by hand, so the field is shown here.
    gtk_widget_show(pending->entry);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;
}

}  // namespace

// `parent` is passed as a plain pointer with no reference taken, so it has to stay valid for as
// long as the view can raise dialogs.
void install_script_dialogs(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), parent);
}

}  // namespace quillspan::host::services
