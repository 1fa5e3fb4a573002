/*
 * Registers the page commands that work on the clipboard, message dialogs, external addresses and
 * the running process, each through the platform interface passed in. A handler either returns its
 * result inside answer_now, or takes the call by value and moves its reply into a callback that
 * the platform runs later. The handlers hold references to those interfaces and use them when a
 * call arrives, well after registration has returned.
 */
#include "desktop_commands.h"

#include <memory>

#include "bridge/access_table.h"
#include "bridge/external_address.h"

namespace quillspan::services {
namespace {

using bridge::ArgumentReader;
using bridge::HostCall;
using commands::CommandResult;

constexpr int k_exit_code_min = 0;
constexpr int k_exit_code_max = 255;

// An empty optional compares unequal to a text, so an absent kind needs no test of its own.
platform::MessageKind message_kind(const std::optional<std::string>& kind) {
  if (kind == "warning") return platform::MessageKind::warning;
  if (kind == "error") return platform::MessageKind::error;
  return platform::MessageKind::info;
}

}  // namespace

void register_clipboard_commands(bridge::HostCommandRegistry& registry, platform::Clipboard& clipboard) {
  registry.add("plugin:clipboard-manager|read_text", [&clipboard](HostCall call) {
    // The reply moves into the callback because the text may arrive after this handler has
    // returned and `call` is gone.
    clipboard.read_text([reply = std::move(call.reply)](std::optional<std::string> text) {
      reply(text ? CommandResult::success(std::move(*text)) : CommandResult::failure("The clipboard holds no text"));
    });
  });
  registry.add("plugin:clipboard-manager|write_text", bridge::answer_now([&clipboard](const HostCall& call) {
                 clipboard.write_text(ArgumentReader(call.name, call.args).required_string("text"));
                 return CommandResult::success(nullptr);
               }));
}

void register_dialog_commands(bridge::HostCommandRegistry& registry, platform::MessageDialogs& dialogs) {
  registry.add("plugin:dialog|message", [&dialogs](HostCall call) {
    platform::MessageRequest request;
    // This handler replies by itself rather than through answer_now, so a bad argument has to
    // become a failure here. call.reply must still be whole at this point; it is moved away below,
    // once reading has succeeded.
    try {
      ArgumentReader args(call.name, call.args);
      request.message = args.required_string("message");
      request.title = args.optional_string("title").value_or("");
      request.kind = message_kind(args.optional_string("kind"));
      request.ok_label = args.optional_string("okLabel");
    } catch (const bridge::ArgumentError& error) {
      return call.reply(CommandResult::failure(error.what()));
    }
    dialogs.show_message(request, [reply = std::move(call.reply)] { reply(CommandResult::success(nullptr)); });
  });
}

std::string open_external_address(platform::SystemShell& shell, const std::string& address) {
  // Checked here as well as in the access table: this is also the path of
  // links that open new windows.
  if (!bridge::is_external_address(address)) return "Only http, https, mailto and tel addresses can be opened";
  // The handler gets the cleaned form, while the failure text quotes the address as it was given.
  const std::string reason = shell.open_with_default_handler(bridge::clean_external_address(address));
  return reason.empty() ? std::string() : "Failed to open " + address + ": " + reason;
}

void register_shell_commands(bridge::HostCommandRegistry& registry, platform::SystemShell& shell) {
  registry.add("plugin:shell|open", bridge::answer_now([&shell](const HostCall& call) {
                 ArgumentReader args(call.name, call.args);
                 const std::string address = args.required_string("path");
                 if (args.optional_string("with"))
                   return CommandResult::failure("Opening with a chosen program is not supported");
                 const std::string failure = open_external_address(shell, address);
                 return failure.empty() ? CommandResult::success(nullptr) : CommandResult::failure(failure);
               }));
}

void register_process_commands(bridge::HostCommandRegistry& registry, const std::string& program,
                               platform::ProcessControl& process) {
  registry.add("plugin:process|exit", bridge::answer_now([&process](const HostCall& call) -> CommandResult {
                 const double code = ArgumentReader(call.name, call.args).optional_number("code").value_or(0);
                 // The range test comes first so that int(code) is a conversion that fits; the
                 // last test then drops fractions. 3 passes, 3.5 fails because int gives 3, and
                 // 256 fails on the range.
                 if (code < k_exit_code_min || code > k_exit_code_max || code != int(code))
                   return CommandResult::failure("Exit code must be a whole number from 0 to 255");
                 process.exit_now(int(code));
                 return CommandResult::success(nullptr);  // only a fake's exit returns
               }));
  registry.add("plugin:process|restart", [program, &process](HostCall call) {
    if (program.empty() || !process.can_run(program))
      return call.reply(CommandResult::failure("Cannot restart: the program " + program + " cannot be run"));
    // The callback answers the declined case; a restart that goes ahead sends no reply from here.
    process.close_and_run(program,
                          [reply = std::move(call.reply)] { reply(CommandResult::failure(k_restart_declined)); });
  });
}

}  // namespace quillspan::services
