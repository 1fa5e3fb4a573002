// The dispatcher of the ten application commands.
#pragma once

#include "command_call.h"
#include "commands/file_dialogs.h"
#include "worker_pool.h"

namespace quillspan::bridge {

// What the command bodies run with.
struct DispatchContext {
  WorkerPool& pool;
  commands::FileDialogs& dialogs;
};

// Takes `call` when its name is one of the ten application commands (compared
// byte for byte) and answers it through `call.reply`: `is_ocr_available` at
// once on the calling thread, every other command as a task on
// `context.pool`, without waiting for it. The task reads the arguments in the
// command's order (the first bad one rejects the call with the
// `ArgumentReader` text and the body never runs), runs the body and answers
// its value or its error text. Answers false, and leaves `call` unanswered,
// for any other name. `context` must outlive every task.
bool dispatch_command(CommandCall call, DispatchContext& context);

} // namespace quillspan::bridge
