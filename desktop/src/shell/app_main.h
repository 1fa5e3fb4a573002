// The shell's start-up: host, services and command handler, then the
// application context, then the event loop.
#pragma once

namespace quillspan::shell {

// Exit status of a start-up that could not build its application context,
// and of a fatal start-up error.
inline constexpr int kStartupFailureStatus = 101;

// Runs the application until its last window closes. Fatal start-up errors
// end the process (see app_main.cpp).
void app_main();

}  // namespace quillspan::shell
