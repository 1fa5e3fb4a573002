/*
 * Carries out page commands with GTK, GIO and process calls. Handlers wrapped in
 * bridge::answer_now return their result at once; the others take the HostCall by value, move its
 * reply out and call it when a GTK callback or the close path comes back. Restart takes the
 * longest path: check the program, ask the page, hide the window, queue a task on the main loop,
 * destroy the windows, then exec. All of it touches GTK or ends the process, so it belongs on the
 * main thread.
 */
#include "bridge/external_address.h"
#include "desktop_services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "bridge/access_table.h"
#include "close_path.h"
#include "script_host.h"

namespace quillspan::host::services {
namespace {

using bridge::ArgumentReader;
using bridge::HostCall;
using commands::CommandResult;

// A parent process sees only the low eight bits of an exit status, so 256 would arrive as 0; the
// exit command refuses such values instead of letting them wrap.
constexpr int k_exit_code_min = 0;
constexpr int k_exit_code_max = 255;
constexpr int k_restart_failed_status = 1;
constexpr int k_close_rounds = 100;  // bounded: a busy loop must not stop the restart
// Descriptors 0, 1 and 2 are the standard streams, which the restarted program keeps.
constexpr unsigned k_first_inherited_fd = 3;

// An empty optional compares unequal to both strings, so an absent kind, like an unknown one,
// gives the info style.
GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Ends the process now: the page asked for it and no answer is awaited.
// Buffered output is flushed; the web processes notice and end themselves.
[[noreturn]] void end_process(int code) {
  // _exit skips exit handlers and stdio's own flushing, so the output streams have to be flushed
  // by hand first.
  std::fflush(nullptr);
  _exit(code);
}

// Closes every window, lets GTK finish with them, then replaces this
// process by `program`. The program takes no arguments, so the new one
// starts as the first did; only the standard streams are handed on.
[[noreturn]] void close_windows_and_run(const std::string& program) {
  // Held while destroying: closing one window may destroy its dialogs.
  GList* windows = gtk_window_list_toplevels();
  // The list returned by GTK holds no references to its windows. Taking one for each keeps every
  // pointer valid through the loop below, even for a dialog that went down with its parent;
  // g_list_free_full then drops these references and frees the list.
  g_list_foreach(windows, reinterpret_cast<GFunc>(+[](gpointer window, gpointer) { g_object_ref(window); }), nullptr);
  for (GList* item = windows; item; item = item->next) gtk_widget_destroy(GTK_WIDGET(item->data));
  g_list_free_full(windows, g_object_unref);
  // Handles pending events without blocking and stops at the first round that finds none, or after
  // 100 rounds.
  for (int round = 0; round < k_close_rounds && gtk_events_pending(); ++round) gtk_main_iteration_do(FALSE);
  std::fflush(nullptr);
  // Marks every descriptor from 3 upwards close-on-exec instead of closing it, so they all stay
  // usable until execv succeeds.
  close_range(k_first_inherited_fd, ~0U, CLOSE_RANGE_CLOEXEC);
  // execv takes non-const argument strings, so argv[0] points into a writable copy of the path.
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  execv(path.c_str(), argv);
  // Reached only when execv fails, as a successful call does not return. The windows are gone by
  // now, so the process ends with status 1.
  std::fprintf(stderr, "quillspan: cannot restart %s: %s\n", program.c_str(), std::strerror(errno));
  end_process(k_restart_failed_status);
}

}  // namespace

void register_clipboard_commands(bridge::HostCommandRegistry& registry) {
  // The text arrives in a later callback. That callback is a plain C function and cannot capture,
  // so the reply moves to the heap and travels as the data pointer.
  registry.add("plugin:clipboard-manager|read_text", [](HostCall call) {
    auto* reply = new bridge::Reply(std::move(call.reply));
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          // Takes ownership back, so the reply is freed after either answer. GTK passes a null
          // text when the clipboard holds none or it cannot be converted.
          std::unique_ptr<bridge::Reply> answer(static_cast<bridge::Reply*>(data));
          if (text)
            (*answer)(CommandResult::success(std::string(text)));
          else
            (*answer)(CommandResult::failure("The clipboard holds no text"));
        },
        reply);
  });
  registry.add("plugin:clipboard-manager|write_text", bridge::answer_now([](const HostCall& call) {
                 const std::string text = ArgumentReader(call.name, call.args).required_string("text");
                 GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
                 gtk_clipboard_set_text(clipboard, text.c_str(), gint(text.size()));
                 // Asks the desktop's clipboard manager to keep the text, so that it can still be
                 // pasted after the program ends.
                 gtk_clipboard_store(clipboard);
                 return CommandResult::success(nullptr);
               }));
}

void register_dialog_commands(bridge::HostCommandRegistry& registry, GtkWindow* parent) {
  registry.add("plugin:dialog|message", [parent](HostCall call) {
    std::string message, ok_label;
    std::optional<std::string> title, kind;
    try {
      ArgumentReader args(call.name, call.args);
      message = args.required_string("message");
      title = args.optional_string("title");
      kind = args.optional_string("kind");
      ok_label = args.optional_string("okLabel").value_or("_OK");
    } catch (const bridge::ArgumentError& error) {
      // The reply must still be in `call` here; it is moved out only after the arguments have been
      // read.
      return call.reply(CommandResult::failure(error.what()));
    }
    // The message goes through "%s" so that a percent sign in it, as in "50% done", is not read as
    // a format directive.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(kind),
                                               GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label.c_str(), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), title.value_or("").c_str());
    auto* reply = new bridge::Reply(std::move(call.reply));
    // The response code is ignored: pressing the button and closing the dialog both answer null.
    // The reply belongs to the signal connection, whose destroy notifier deletes it when the
    // connection goes, however the dialog ends.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, int, gpointer data) {
          (*static_cast<bridge::Reply*>(data))(CommandResult::success(nullptr));
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        reply, [](gpointer data, GClosure*) { delete static_cast<bridge::Reply*>(data); }, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
  });
}

std::string open_external_address(const std::string& address, GtkWindow* parent) {
  // Checked here as well as in the access table: this is also the path of
  // links that open new windows.
  if (!bridge::is_external_address(address)) return "Only http, https, mailto and tel addresses can be opened";
  const std::string cleaned = bridge::clean_external_address(address);
  GError* error = nullptr;
  // The launch context ties the started program to the parent's display; without a parent the
  // default display serves.
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(parent ? gtk_widget_get_display(GTK_WIDGET(parent))
                                                                           : gdk_display_get_default());
  const gboolean launched = g_app_info_launch_default_for_uri(cleaned.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  if (launched) return {};
  std::string reason = error ? error->message : "no handler";
  g_clear_error(&error);
  return "Failed to open " + address + ": " + reason;
}

void register_shell_commands(bridge::HostCommandRegistry& registry, GtkWindow* parent) {
  registry.add("plugin:shell|open", bridge::answer_now([parent](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 const std::string address = args.required_string("path");
                 // Tested before anything is opened, so a call that names a program has no effect
                 // beyond its failure.
                 if (args.optional_string("with"))
                   return CommandResult::failure("Opening with a chosen program is not supported");
                 const std::string failure = open_external_address(address, parent);
                 return failure.empty() ? CommandResult::success(nullptr) : CommandResult::failure(failure);
               }));
}

void register_process_commands(bridge::HostCommandRegistry& registry, const std::string& program, WebKitWebView* view) {
  registry.add("plugin:process|exit", bridge::answer_now([](const HostCall& call) -> CommandResult {
                 const double code = ArgumentReader(call.name, call.args).optional_number("code").value_or(0);
                 // The range tests run first, so 256 or -1 is refused before int(code) is
                 // evaluated. The last test catches fractions: 3.5 becomes 3, which differs, and
                 // fails.
                 if (code < k_exit_code_min || code > k_exit_code_max || code != int(code))
                   return CommandResult::failure("Exit code must be a whole number from 0 to 255");
                 // Does not return, so a valid exit code gets no reply.
                 end_process(int(code));
               }));
  registry.add("plugin:process|restart", [program, view](HostCall call) {
    // Checked before the page is asked, because once the windows are closed a failed start can
    // only end the process. An empty program is how the caller says that no location was found.
    if (program.empty() || access(program.c_str(), X_OK) != 0)
      return call.reply(CommandResult::failure("Cannot restart: the program " + program + " cannot be run"));
    // Shared so that the close path can hold or copy its callback while a single reply exists.
    // Only the staying branch uses it; after leaving, the process is replaced and nobody is left
    // to answer.
    auto reply = std::make_shared<bridge::Reply>(std::move(call.reply));
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // The page's answer comes from the view's close path. Leaving hides the
    // window and restarts from the main loop, after the close signal.
    request_close(
        view,
        [program, window] {
          gtk_widget_hide(window);
          run_on_main_thread([program] { close_windows_and_run(program); });
        },
        [reply] { (*reply)(CommandResult::failure(k_restart_declined)); });
  });
}

}  // namespace quillspan::host::services
