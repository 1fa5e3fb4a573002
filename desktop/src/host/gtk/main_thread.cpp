/*
 * Hands a task to GLib's default main context, which runs it before this call returns if the
 * calling thread already owns the context. The task is boxed on the heap, and the destroy callback
 * frees it after its one run.
 */
#include <glib.h>

#include <memory>

#include "main_thread.h"

namespace quillspan::host {

void run_on_main_thread(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quillspan::host
