#include "webview_services.h"

#include <string>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "host/app_origin.h"
#include "base_directories.h"
#include "bridge/navigation_policy.h"
#include "commands/download_name.h"
#include "desktop_services.h"
#include "document_window.h"
#include "pdf_print.h"
#include "script_dialogs.h"

namespace quillspan::host::services {
namespace {

using bridge::NewWindowVerdict;

NewWindowVerdict judge(std::string_view uri) {
  return bridge::judge_new_window(uri, kAppOrigin);
}

constexpr int k_document_window_width = 900;
constexpr int k_document_window_height = 700;
constexpr int k_folder_mode = 0755;
constexpr mode_t k_download_mode = 0644;
constexpr int k_reserve_attempts = 100;
constexpr const char* k_reserved_path = "quillspan-reserved-path";
constexpr const char* k_downloads_connected = "quillspan-downloads-connected";
constexpr const char* k_download_failed = "quillspan-download-failed";
constexpr const char* k_download_error = "quillspan-download-error";
// The page marks a download its user's press started with this fragment
// on the object URL: the host then asks where to save it.
constexpr std::string_view k_ask_where_mark = "#quillspan-save-as";

bool path_taken(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string download_folder() {
  std::string path = base_directory("Download", "").value_or(std::string(g_get_home_dir()) + "/Downloads");
  g_mkdir_with_parents(path.c_str(), k_folder_mode);
  return path;
}

// A reserved download file, or why none could be made.
struct Reservation {
  std::optional<std::string> path;
  std::string error;
};

// Reserves a free name by creating the file, so that two downloads decided
// at the same moment can never pick the same one. Answers the path, or why
// no file can be created there.
Reservation reserve_download_path(const std::string& name) {
  const std::string folder = download_folder();
  for (int attempt = 0; attempt < k_reserve_attempts; ++attempt) {
    const std::string path = commands::unique_path_in(folder, name, path_taken);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, k_download_mode);
    if (fd >= 0) {
      close(fd);
      return {path, {}};
    }
    if (errno != EEXIST)
      return {std::nullopt, "the downloads folder " + folder + " cannot be used: " + std::strerror(errno)};
  }
  return {std::nullopt, "no free name was found for it in the downloads folder " + folder};
}

// What became of a download stored without asking: written at `path`, or
// not written for `reason`.
struct Settled {
  bool written = false;
  std::string path;
  std::string reason;
};

// Tells the page that started `download` what became of it, as one of its
// notifications (title and text passed as JSON strings, never as script).
// When `settled` is given, the page first gets the event
// "quillspan-download-settled" {url, written, path, reason} on its window; a
// page that cancels the event tells the user itself, and no notification of
// the host's follows.
void notify_page(WebKitDownload* download, const std::string& kind, const std::string& title, const std::string& text,
                 const std::optional<Settled>& settled = std::nullopt) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return;
  const nlohmann::json options = {{"title", title}};
  std::string show = "window.showToast?.(" + nlohmann::json(text).dump() + ", " + nlohmann::json(kind).dump() + ", " +
                     options.dump() + ");";
  std::string script = show;
  if (settled) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const nlohmann::json detail = {
        {"url", uri ? uri : ""}, {"written", settled->written}, {"path", settled->path}, {"reason", settled->reason}};
    script = "if (window.dispatchEvent(new CustomEvent(\"quillspan-download-settled\", {cancelable: true, detail: " +
             detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}))) " + show;
  }
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

std::string file_name_of(const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  std::string result = name ? name : path;
  g_free(name);
  return result;
}

std::string folder_of(const std::string& path) {
  gchar* folder = g_path_get_dirname(path.c_str());
  std::string result = folder ? folder : "";
  g_free(folder);
  return result;
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), k_download_failed, GINT_TO_POINTER(1));
  g_object_set_data_full(G_OBJECT(download), k_download_error,
                         g_strdup(error && error->message ? error->message : "the download failed"), g_free);
  // Drop the reserved name unless the download got to write into it.
  const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), k_reserved_path));
  struct stat info;
  if (path && stat(path, &info) == 0 && info.st_size == 0) unlink(path);
}

// A download stored without asking says where it went: the file's name and
// its folder; a failed one says that nothing was saved under that name.
void on_download_finished(WebKitDownload* download, gpointer) {
  const auto* reserved = static_cast<const char*>(g_object_get_data(G_OBJECT(download), k_reserved_path));
  if (!reserved) return;
  const std::string path = reserved;
  if (g_object_get_data(G_OBJECT(download), k_download_failed)) {
    const auto* error = static_cast<const char*>(g_object_get_data(G_OBJECT(download), k_download_error));
    notify_page(download, "error", "Download failed", "\"" + file_name_of(path) + "\" could not be saved.",
                Settled{false, "", error ? error : "the download failed"});
    return;
  }
  notify_page(download, "success", "Download saved", "Saved \"" + file_name_of(path) + "\" in " + folder_of(path) + ".",
              Settled{true, path, ""});
}

bool asks_where(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string_view address = uri ? uri : "";
  return address.size() >= k_ask_where_mark.size() &&
         address.substr(address.size() - k_ask_where_mark.size()) == k_ask_where_mark;
}

// The native save panel over the page's window, in the download folder
// with the plain name; answers the chosen path, or nothing when cancelled.
std::optional<std::string> ask_save_path(WebKitDownload* download, const std::string& name) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* toplevel = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL, "_Save",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), download_folder().c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::string(path);
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

// A download its user's press started is saved where the save panel says
// (the panel confirmed any overwrite); a cancelled panel writes nothing
// and says so.
gboolean decide_by_panel(WebKitDownload* download, const std::string& name) {
  const auto path = ask_save_path(download, name);
  gchar* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr;
  if (!uri) {
    webkit_download_cancel(download);
    notify_page(download, "info", "Download cancelled",
                "\"" + name + "\" was not saved: the save panel was cancelled.");
    return TRUE;
  }
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  g_signal_connect_data(
      download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
        if (g_object_get_data(G_OBJECT(d), k_download_failed))
          notify_page(d, "error", "Download failed",
                      "\"" + *static_cast<std::string*>(data) + "\" could not be saved.");
      }),
      new std::string(file_name_of(*path)), [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
      GConnectFlags(0));
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const std::string name = commands::plain_download_name(suggested ? suggested : "");
  if (asks_where(download)) return decide_by_panel(download, name);
  const Reservation reserved = reserve_download_path(name);
  const auto& path = reserved.path;
  gchar* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr;
  if (!uri) {
    if (path) unlink(path->c_str());
    const std::string reason = path ? "its path cannot be given to the download" : reserved.error;
    // Nothing is written; the page learns it before the download ends.
    notify_page(download, "error", "Download failed", "\"" + name + "\" could not be saved: " + reason + ".",
                Settled{false, "", reason});
    webkit_download_cancel(download);
    return TRUE;
  }
  g_object_set_data_full(G_OBJECT(download), k_reserved_path, g_strdup(path->c_str()), g_free);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
  // The reserved empty file is ours to fill.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

// The document window's own print: a PDF's own pages through poppler, else
// the system print panel for what the window shows.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  if (start_pdf_print(view, operation)) return TRUE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);
GtkWidget* on_document_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);

// A window showing the one document at `address`, on an origin of its own
// (create_document_view).
GtkWidget* open_document_window(WebKitWebView* opener, const std::string& address) {
  WebKitWebView* view = create_document_view(opener, address);
  install_document_print(view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), k_document_window_width, k_document_window_height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_document_create), gtk_widget_get_toplevel(GTK_WIDGET(opener)));
  g_signal_connect_swapped(view, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  return GTK_WIDGET(view);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = uri ? uri : "";
  switch (judge(address)) {
    case NewWindowVerdict::external: {
      const std::string failure = open_external_address(address, GTK_IS_WINDOW(data) ? GTK_WINDOW(data) : nullptr);
      if (!failure.empty()) g_warning("%s", failure.c_str());
      return nullptr;
    }
    case NewWindowVerdict::host_window:
      return open_document_window(view, address);
    case NewWindowVerdict::refuse:
      g_message("refused to open a window for %s", address.c_str());
      return nullptr;
  }
  return nullptr;
}

// A document's content may not send the user to the web by itself: an
// external address leaves a document window only from the user's click
// (a link, or a script running on the click).
GtkWidget* on_document_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = uri ? uri : "";
  if (judge(address) == NewWindowVerdict::external && !webkit_navigation_action_is_user_gesture(action)) {
    g_message("refused to open %s from a document window without the user's click", address.c_str());
    return nullptr;
  }
  return on_create(view, action, data);
}

}  // namespace

void install_webview_services(WebKitWebView* view, GtkWindow* window) {
  install_script_dialogs(view, window);
  g_signal_connect(view, "create", G_CALLBACK(on_create), window);
  WebKitWebContext* context = webkit_web_view_get_context(view);
  if (!g_object_get_data(G_OBJECT(context), k_downloads_connected)) {
    g_object_set_data(G_OBJECT(context), k_downloads_connected, GINT_TO_POINTER(1));
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  }
}

}  // namespace quillspan::host::services
