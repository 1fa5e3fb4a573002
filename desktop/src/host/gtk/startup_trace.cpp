#include "host/startup_trace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace quillspan::host {
namespace {

// The process's start in milliseconds since boot: field 22 of
// /proc/self/stat, in clock ticks. The command name (field 2) may hold
// blanks, so fields are counted after its closing parenthesis.
double process_start_ms() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) return std::strtod(field.c_str(), nullptr) * 1000.0 / double(sysconf(_SC_CLK_TCK));
  }
  return 0;
}

}  // namespace

bool startup_trace_enabled() {
  static const bool enabled = [] {
    const char* value = std::getenv("QUILLSPAN_TRACE_STARTUP");
    return value && *value;
  }();
  return enabled;
}

double ms_since_process_start() {
  static const double started = process_start_ms();
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - started;
}

void trace_startup(std::string_view event) {
  if (!startup_trace_enabled()) return;
  std::fprintf(stderr, "quillspan-trace %.1f %.*s\n", ms_since_process_start(), int(event.size()), event.data());
  std::fflush(stderr);
}

}  // namespace quillspan::host
