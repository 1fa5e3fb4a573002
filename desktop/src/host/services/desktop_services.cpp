#include "desktop_services.h"

#include <cstdio>
#include <memory>

#include <unistd.h>

#include "bridge/access_table.h"

namespace quillspan::host::services {
namespace {

using bridge::ArgumentReader;
using bridge::HostCall;
using commands::CommandResult;

constexpr int k_exit_code_min = 0;
constexpr int k_exit_code_max = 255;

GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Ends the process now: the page asked for it and no answer is awaited.
// Buffered output is flushed; the web processes notice and end themselves.
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  _exit(code);
}

} // namespace

void register_clipboard_commands(bridge::HostCommandRegistry& registry) {
  registry.add("plugin:clipboard-manager|read_text", [](HostCall call) {
    auto* reply = new bridge::Reply(std::move(call.reply));
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          std::unique_ptr<bridge::Reply> answer(static_cast<bridge::Reply*>(data));
          if (text) (*answer)(CommandResult::success(std::string(text)));
          else (*answer)(CommandResult::failure("The clipboard holds no text"));
        },
        reply);
  });
  registry.add("plugin:clipboard-manager|write_text", bridge::answer_now([](const HostCall& call) {
                 const std::string text = ArgumentReader(call.name, call.args).required_string("text");
                 GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
                 gtk_clipboard_set_text(clipboard, text.c_str(), gint(text.size()));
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
      return call.reply(CommandResult::failure(error.what()));
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(kind),
                                               GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label.c_str(), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), title.value_or("").c_str());
    auto* reply = new bridge::Reply(std::move(call.reply));
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int, gpointer data) {
                            (*static_cast<bridge::Reply*>(data))(CommandResult::success(nullptr));
                            gtk_widget_destroy(GTK_WIDGET(d));
                          }),
                          reply, [](gpointer data, GClosure*) { delete static_cast<bridge::Reply*>(data); },
                          GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
  });
}

std::string open_external_address(const std::string& address, GtkWindow* parent) {
  // Checked here as well as in the access table: this is also the path of
  // links that open new windows.
  if (!bridge::is_external_address(address)) return "Only http, https, mailto and tel addresses can be opened";
  GError* error = nullptr;
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(
      parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default());
  const gboolean launched = g_app_info_launch_default_for_uri(address.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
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
                 if (args.optional_string("with"))
                   return CommandResult::failure("Opening with a chosen program is not supported");
                 const std::string failure = open_external_address(address, parent);
                 return failure.empty() ? CommandResult::success(nullptr) : CommandResult::failure(failure);
               }));
}

void register_process_commands(bridge::HostCommandRegistry& registry) {
  registry.add("plugin:process|exit", bridge::answer_now([](const HostCall& call) -> CommandResult {
                 const double code = ArgumentReader(call.name, call.args).optional_number("code").value_or(0);
                 if (code < k_exit_code_min || code > k_exit_code_max || code != int(code))
                   return CommandResult::failure("Exit code must be a whole number from 0 to 255");
                 end_process(int(code));
               }));
  registry.add("plugin:process|restart", bridge::answer_now([](const HostCall&) -> CommandResult {
                 gchar* program = g_file_read_link("/proc/self/exe", nullptr);
                 if (!program) return CommandResult::failure("Cannot find the running program");
                 // The program takes no arguments, so the new one starts as
                 // the first did.
                 gchar* argv[] = {program, nullptr};
                 GError* error = nullptr;
                 const gboolean started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                                        nullptr, &error);
                 g_free(program);
                 if (!started) {
                   std::string reason = error->message;
                   g_error_free(error);
                   return CommandResult::failure("Failed to restart: " + reason);
                 }
                 end_process(0);
               }));
}

} // namespace quillspan::host::services
