// Runs the building of the application context on a thread of its own with
// an 8 MiB stack, as deep JSON and table work may need more than a default
// secondary stack, and waits for it.
#pragma once

#include <functional>
#include <optional>

#include "app_context.h"

namespace quillspan::shell {

enum class ContextThreadError { cannot_start, failed };

struct ContextThreadResult {
  std::optional<AppContext> context;
  std::optional<ContextThreadError> error;
};

inline constexpr size_t kContextThreadStackBytes = size_t{8} * 1024 * 1024;

// Runs `build` on the context thread. `cannot_start` when the thread could
// not be created; `failed` when `build` threw.
ContextThreadResult build_context_on_thread(const std::function<AppContext()>& build);

}  // namespace quillspan::shell
