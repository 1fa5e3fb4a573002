/*
 * Looks up an application command by name in a fixed table and runs it either on the calling
 * thread or as a task on one of two worker pools. A table row pairs the name with its lane and a
 * body; a body that takes arguments reads them through an `ArgumentReader` and passes them to the
 * matching function in `commands`. Argument errors and standard exceptions become failure results,
 * so the page's promise is rejected instead of left open.
 */
#include "dispatch.h"

#include <array>
#include <string_view>

#include "argument_reader.h"
#include "commands/file_dialog_commands.h"
#include "commands/ocr_commands.h"
#include "commands/signing_commands.h"

namespace quillspan::bridge {
namespace {

using commands::CommandResult;
using Body = CommandResult (*)(const ArgumentReader&, DispatchContext&);

enum class Lane {
  at_once,      // answered on the calling thread
  task,         // a task on the shared pool
  recognition,  // a task on the recognition pool
};

// One row of the table. `body` is a plain function pointer, so a body cannot capture; all it needs
// comes through its two parameters.
struct ApplicationCommand {
  std::string_view name;
  Lane lane;
  Body body;
};

// Each body reads its keys in the order of the command table, then runs.
const std::array<ApplicationCommand, 10> k_commands{{
    {"open_pdf_dialog", Lane::task,
     [](const ArgumentReader&, DispatchContext& c) { return commands::open_pdf_dialog(c.dialogs); }},
    {"open_image_dialog", Lane::task,
     [](const ArgumentReader&, DispatchContext& c) { return commands::open_image_dialog(c.dialogs); }},
    {"open_certificate_dialog", Lane::task,
     [](const ArgumentReader&, DispatchContext& c) { return commands::open_certificate_dialog(c.dialogs); }},
    {"open_files_dialog", Lane::task,
     [](const ArgumentReader&, DispatchContext& c) { return commands::open_files_dialog(c.dialogs); }},
    {"save_pdf_dialog", Lane::task,
     [](const ArgumentReader& args, DispatchContext& c) {
       // Read into locals, one statement each: C++ does not fix the order in which function
       // arguments are evaluated, and the first bad key decides the error text.
       auto data = args.required_file_data("data");
       auto suggested_name = args.required_string("suggestedName");
       return commands::save_pdf_dialog(c.dialogs, data, suggested_name);
     }},
    {"save_file_dialog", Lane::task,
     [](const ArgumentReader& args, DispatchContext& c) {
       auto data = args.required_file_data("data");
       auto suggested_name = args.required_string("suggestedName");
       auto filter_name = args.optional_string("filterName");
       auto extensions = args.optional_string_list("extensions");
       return commands::save_file_dialog(c.dialogs, data, suggested_name, filter_name, extensions);
     }},
    {"is_ocr_available", Lane::at_once,
     [](const ArgumentReader&, DispatchContext&) { return commands::is_ocr_available(); }},
    {"perform_ocr", Lane::recognition,
     [](const ArgumentReader& args, DispatchContext&) {
       commands::OcrArguments ocr;
       ocr.image_data = args.required_file_data("imageData");
       ocr.language = args.optional_string("language");
       return commands::perform_ocr(ocr);
     }},
    {"sign_pdf", Lane::task,
     [](const ArgumentReader& args, DispatchContext&) {
       return commands::sign_pdf(args.required_signing_options("options"));
     }},
    {"verify_signature", Lane::task,
     [](const ArgumentReader& args, DispatchContext&) {
       return commands::verify_signature(args.required_string("pdfData"));
     }},
}};

// Runs one command to its answer; never throws.
CommandResult run(const ApplicationCommand& command, const CommandCall& call, DispatchContext& context) {
  try {
    const ArgumentReader reader(std::string(command.name), call.args, call.parts);
    return command.body(reader, context);
  } catch (const ArgumentError& error) {
    return CommandResult::failure(error.what());
  } catch (const std::exception& error) {
    // The prefix names the command, as in "sign_pdf failed: ..."; an argument error above goes out
    // with its own text unchanged.
    return CommandResult::failure(std::string(command.name) + " failed: " + error.what());
  }
}

}  // namespace

bool dispatch_command(CommandCall call, DispatchContext& context) {
  for (const auto& command : k_commands) {
    if (command.name != call.name) continue;
    if (command.lane == Lane::at_once) {
      call.reply(run(command, call, context));
      return true;
    }
    WorkerPool& pool = command.lane == Lane::recognition ? context.recognition_pool : context.pool;
    // `command` may be captured by reference since the table lives as long as the program; `call`
    // is moved in because this function can return before the task runs.
    pool.submit([&command, &context, call = std::move(call)] { call.reply(run(command, call, context)); });
    return true;
  }
  // No row matched and `call.reply` was not used, so the caller still has to answer the page.
  return false;
}

}  // namespace quillspan::bridge
