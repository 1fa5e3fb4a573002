#include "byte_channel.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bridge/byte_call.h"
#include "commands/file_io.h"
#include "memory_file.h"
#include "system/running_program.h"
#include "web_process/byte_channel_names.h"

namespace quillspan::host {
namespace {

// A call that carries bytes may hold a large document; past this it is
// refused before anything is read.
constexpr std::uint64_t k_max_byte_call = std::uint64_t(4) << 30;

struct ByteCallState {
  platform::ByteCallHandler handler;
};

// `answer` in a new sealed memory file, its parts written from where they
// lie; -1 when it cannot be made.
int answer_file(const platform::ByteAnswer& answer) {
  const int fd = memfd_create(k_byte_channel_message, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  bool written = commands::write_all(fd, answer.head);
  for (const auto& part : answer.parts) written = written && commands::write_all(fd, part.view());
  if (!written) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

// Answers `message` with `answer` (bridge/byte_call.h).
void send_answer(WebKitUserMessage* message, const platform::ByteAnswer& answer) {
  const int fd = answer_file(answer);
  if (fd < 0) {
    std::fprintf(stderr, "quillspan: a byte call's answer could not be written: %s\n", std::strerror(errno));
    // With no reply the page's call fails with WebKit's own error text.
    return;
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  webkit_user_message_send_reply(
      message, webkit_user_message_new_with_fd_list(k_byte_channel_message, g_variant_new("(h)", 0), fds));
  g_object_unref(fds);
}

void refuse(WebKitUserMessage* message, const std::string& why) {
  std::fprintf(stderr, "quillspan: byte call refused: %s\n", why.c_str());
  send_answer(message,
              bridge::write_byte_answer(commands::CommandResult::failure("The host could not read the call: " + why)));
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (std::strcmp(webkit_user_message_get_name(message), k_byte_channel_message) != 0) return FALSE;
  auto* state = static_cast<ByteCallState*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sh)")) || !fds) {
    refuse(message, "the message is not a byte call");
    return TRUE;
  }
  const char* call = nullptr;
  gint32 index = -1;
  g_variant_get(parameters, "(&sh)", &call, &index);
  const int fd = g_unix_fd_list_get(fds, index, nullptr);
  if (fd < 0) {
    refuse(message, "the call's bytes are missing");
    return TRUE;
  }
  auto body = map_sealed_memory_file(fd, k_max_byte_call);
  close(fd);
  if (!body.ok()) {
    refuse(message, body.error());
    return TRUE;
  }
  // The extension defines the call only in the main frame of a page of the
  // application's origin; the bridge also judges what the view shows.
  const char* shown = webkit_web_view_get_uri(view);
  auto kept = std::shared_ptr<WebKitUserMessage>(WEBKIT_USER_MESSAGE(g_object_ref(message)), g_object_unref);
  state->handler(platform::ByteCall{call, std::move(body.value()), platform::MessageSource{true, shown ? shown : ""},
                                    [kept](platform::ByteAnswer answer) { send_answer(kept.get(), answer); }});
  return TRUE;
}

}  // namespace

std::optional<std::string> byte_channel_folder() {
  std::error_code error;
  const auto program = system::running_program(error);
  if (error) return std::nullopt;
  return (program.parent_path() / "web-process").string();
}

void load_byte_channel(WebKitWebContext* context) {
  const auto folder = byte_channel_folder();
  if (!folder) {
    std::fprintf(stderr, "quillspan: the program's folder is unknown; file bytes cannot reach the host\n");
    return;
  }
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
}

void set_byte_call_handler(WebKitWebView* view, platform::ByteCallHandler handler) {
  auto* state = new ByteCallState{std::move(handler)};
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message), state,
      [](gpointer p, GClosure*) { delete static_cast<ByteCallState*>(p); }, GConnectFlags(0));
}

}  // namespace quillspan::host
