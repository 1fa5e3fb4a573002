/*
 * Runs GTK file panels for worker threads that need a plain return value. The worker posts a task
 * to the main thread, which builds the panel and shows it without blocking, and then waits on a
 * future. The panel's response handler reads the chosen files, fulfils the promise and destroys
 * the panel. The promise and the arguments live on the waiting worker's stack, so the tasks may
 * refer to them only until the answer is set.
 */
#include "gtk_file_dialogs.h"

#include <future>

#include <gtk/gtk.h>

#include "main_thread.h"

namespace quillspan::host::services {
namespace {

using platform::ChosenLocation;
using platform::FileFilter;

// The case-folded forms of ".ext" for each extension of a filter.
struct FilterSuffixes {
  std::vector<std::string> suffixes;
};

std::string case_folded(const std::string& text) {
  gchar* folded = g_utf8_casefold(text.c_str(), gssize(text.size()));
  std::string result(folded);
  g_free(folded);
  return result;
}

// Both sides are case-folded, so Report.PDF passes a filter made from "pdf". The strict size test
// needs something before the suffix: a file named just ".pdf" is hidden.
gboolean matches_filter(const GtkFileFilterInfo* info, gpointer data) {
  if (!info->display_name) return FALSE;
  const std::string name = case_folded(info->display_name);
  for (const auto& suffix : static_cast<FilterSuffixes*>(data)->suffixes)
    if (name.size() > suffix.size() && name.ends_with(suffix)) return TRUE;
  return FALSE;
}

GtkFileFilter* make_filter(const FileFilter& filter) {
  auto* suffixes = new FilterSuffixes;
  for (const auto& extension : filter.extensions) suffixes->suffixes.push_back(case_folded("." + extension));
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.label.c_str());
  // The filter owns the suffixes and deletes them when it is itself destroyed, so they last as
  // long as GTK may call the match function.
  gtk_file_filter_add_custom(gtk_filter, GTK_FILE_FILTER_DISPLAY_NAME, matches_filter, suffixes,
                             [](gpointer data) { delete static_cast<FilterSuffixes*>(data); });
  return gtk_filter;
}

// A file without a local path, such as one on some remote mounts, gives a location whose path is
// left at its default.
ChosenLocation location_of(GFile* file) {
  ChosenLocation location;
  if (gchar* path = g_file_get_path(file)) {
    location.path = std::string(path);
    g_free(path);
  }
  return location;
}

GtkWidget* new_panel(GtkFileChooserAction action, const char* accept_label, const FileFilter& filter) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  accept_label, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter(filter));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return dialog;
}

// Shows `dialog` without blocking the main loop and hands its response and
// chosen files to `done`, then destroys it.
template <typename Done>
void present(GtkWidget* dialog, Done done) {
  // The callback is on the heap because this function returns while the panel is still open; the
  // signal connection owns it and deletes it when the destroyed panel drops its handlers.
  auto* callback = new std::function<void(GtkDialog*, int)>(std::move(done));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
        (*static_cast<std::function<void(GtkDialog*, int)>*>(data))(d, response);
        // The panel goes only after the callback has run, since the callback reads the chosen
        // files from it.
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(GtkDialog*, int)>*>(data); },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

std::vector<ChosenLocation> chosen_files(GtkDialog* dialog) {
  std::vector<ChosenLocation> chosen;
  GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
  for (GSList* item = files; item; item = item->next) chosen.push_back(location_of(G_FILE(item->data)));
  // The list's file references belong to the caller, so both the list and its files are released
  // here.
  g_slist_free_full(files, g_object_unref);
  return chosen;
}

}  // namespace

std::vector<ChosenLocation> GtkFileDialogs::choose_open(const FileFilter& filter, bool multiple) {
  std::promise<std::vector<ChosenLocation>> answer;
  auto result = answer.get_future();
  run_on_main_thread([&] {
    GtkWidget* dialog = new_panel(GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", filter);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple ? TRUE : FALSE);
    present(dialog, [&answer](GtkDialog* d, int response) {
      // Any response but accept, closing the panel included, gives an empty list, so the worker is
      // released on cancel too.
      answer.set_value(response == GTK_RESPONSE_ACCEPT ? chosen_files(d) : std::vector<ChosenLocation>{});
    });
  });
  // The response arrives through the main loop, so waiting here on the main thread would stop the
  // very loop that has to deliver it.
  return result.get();
}

std::optional<ChosenLocation> GtkFileDialogs::choose_save(const FileFilter& filter, const std::string& default_name) {
  std::promise<std::optional<ChosenLocation>> answer;
  auto result = answer.get_future();
  run_on_main_thread([&] {
    GtkWidget* dialog = new_panel(GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", filter);
    // GTK asks about replacing an existing file before it sends the accept response, so an
    // accepted name has already been confirmed.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), default_name.c_str());
    present(dialog, [&answer](GtkDialog* d, int response) {
      std::optional<ChosenLocation> chosen;
      if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d))) {
          chosen = location_of(file);
          g_object_unref(file);
        } else {
          // Accepted but with no file to name: an empty location keeps this distinct from a
          // cancel, which answers nullopt.
          chosen = ChosenLocation{};
        }
      }
      answer.set_value(std::move(chosen));
    });
  });
  return result.get();
}

}  // namespace quillspan::host::services
