/*
 * Ends the process at once, or replaces it with another program under the same process id. A
 * restart first goes through the view's close path; its leave callback hides the window and passes
 * the teardown to run_on_main_thread. The teardown destroys the toplevels, drains pending GTK
 * events and calls execv.
 */
#include "gtk_process_control.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "close_path.h"
#include "main_thread.h"

namespace quillspan::host::gtk {
namespace {

constexpr int k_restart_failed_status = 1;
constexpr int k_close_rounds = 100;  // bounded: a busy loop must not stop the restart
constexpr unsigned k_first_inherited_fd = 3;

// _exit skips atexit handlers, static destructors and the stdio flush, so the buffers are written
// out by hand first.
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  _exit(code);
}

[[noreturn]] void close_windows_and_run(const std::string& program) {
  // Held while destroying: closing one window may destroy its dialogs.
  GList* windows = gtk_window_list_toplevels();
  g_list_foreach(windows, reinterpret_cast<GFunc>(+[](gpointer window, gpointer) { g_object_ref(window); }), nullptr);
  for (GList* item = windows; item; item = item->next) gtk_widget_destroy(GTK_WIDGET(item->data));
  g_list_free_full(windows, g_object_unref);
  for (int round = 0; round < k_close_rounds && gtk_events_pending(); ++round) gtk_main_iteration_do(FALSE);
  // A successful execv discards this process's memory, and with it any stdio text still buffered.
  std::fflush(nullptr);
  // The descriptors are marked close-on-exec instead of being closed, so they stay open in this
  // process if execv fails.
  close_range(k_first_inherited_fd, ~0U, CLOSE_RANGE_CLOEXEC);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  execv(path.c_str(), argv);
  // Reached only when execv fails; the windows are already destroyed, so nothing is left to return
  // to.
  std::fprintf(stderr, "quillspan: cannot restart %s: %s\n", program.c_str(), std::strerror(errno));
  end_process(k_restart_failed_status);
}

}  // namespace

void GtkProcessControl::exit_now(int code) {
  end_process(code);
}

bool GtkProcessControl::can_run(const std::string& program) const {
  return access(program.c_str(), X_OK) == 0;
}

void GtkProcessControl::close_and_run(const std::string& program, std::function<void()> stayed) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
  request_close(
      m_view,
      [program, window] {
        gtk_widget_hide(window);
        run_on_main_thread([program] { close_windows_and_run(program); });
      },
      std::move(stayed));
}

}  // namespace quillspan::host::gtk
