// The GTK main loop's task queue.
#pragma once

#include <functional>

namespace quillspan::host {

// Queues `task` to run on the main thread's event loop; safe from any thread.
void run_on_main_thread(std::function<void()> task);

}  // namespace quillspan::host
