// The dispatcher of the ten application commands.
#pragma once

#include "command_call.h"
#include "platform/file_dialogs.h"
#include "commands/ocr_commands.h"
#include "worker_pool.h"

namespace quillspan::bridge {

// What the command bodies run with.
struct DispatchContext {
  WorkerPool& pool;
  platform::FileDialogs& dialogs;
  // Recognitions run here, a few at a time: a burst of them waits in this
  // queue instead of taking every worker of `pool`.
  WorkerPool recognition_pool{commands::k_concurrent_recognitions};
};

// Takes `call` when its name is one of the ten application commands (compared
// byte for byte) and answers it through `call.reply`: `is_ocr_available` at
// once on the calling thread, `perform_ocr` as a task on
// `context.recognition_pool`, every other command as a task on
// `context.pool`, without waiting for it. The task reads the arguments in the
// command's order (the first bad one rejects the call with the
// `ArgumentReader` text and the body never runs), runs the body and answers
// its value or its error text. Answers false, and leaves `call` unanswered,
// for any other name. `context` must outlive every task.
bool dispatch_command(CommandCall call, DispatchContext& context);

}  // namespace quillspan::bridge
