// Start-up timestamps for profiling the program's cold start. With the
// environment variable QUILLSPAN_TRACE_STARTUP set (to anything but empty),
// each traced step and each request served on the custom scheme writes one
// line to standard error:
//   quillspan-trace <ms since the process started> <event>
// Without it nothing is measured or written.
#pragma once

#include <string_view>

namespace quillspan::host {

// True when QUILLSPAN_TRACE_STARTUP is set; read once.
bool startup_trace_enabled();

// Milliseconds since the process started (the start time the kernel keeps
// for it), as the cold-start bench measures from.
double ms_since_process_start();

// Writes one trace line for `event` when tracing is enabled.
void trace_startup(std::string_view event);

}  // namespace quillspan::host
