// Loaded by WebKit into each web process of the program: the page's end of
// the byte channel (byte_channel.h). In the main frame of a page of the
// application's origin it defines, on the page's window, the function
//   __quillspanByteCall(callText, body, resolve, reject)
// which the host script takes away at once and calls for every command
// whose arguments or answer hold file bytes. `body` (an ArrayBuffer or a
// typed array) is written once into a sealed memory file, whose descriptor
// goes to the program with `callText` in one message; the answer comes back
// the same way and is read into the ArrayBuffer that `resolve` receives. No
// other frame, page or origin gets the function.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "byte_channel_names.h"
#include "host/app_origin.h"

namespace {

using namespace quillspan::host;

// The resolve and reject functions of one call waiting for its answer.
struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;
};

void settle(PendingCall* call, JSCValue* function, JSCValue* value) {
  if (JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE)) g_object_unref(result);
  g_object_unref(value);
  g_object_unref(call->resolve);
  g_object_unref(call->reject);
  delete call;
}

void fail(PendingCall* call, const std::string& why) {
  settle(call, call->reject, jsc_value_new_string(jsc_value_get_context(call->reject), why.c_str()));
}

// Writes `size` bytes at `data` into a new memory file sealed against any
// change; answers its descriptor, or -1 with errno set.
int sealed_memory_file(const void* data, std::size_t size) {
  const int fd = memfd_create(k_byte_channel_message, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const auto* at = static_cast<const char*>(data);
  for (std::size_t left = size; left > 0;) {
    const ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : EIO;
      close(fd);
      errno = code;
      return -1;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    const int code = errno;
    close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

// The answer's memory file read into a new ArrayBuffer of the page. (The
// engine keeps its buffers in a cage of its own: memory from elsewhere, such
// as a mapping of the file, cannot back one in a web process.)
JSCValue* answer_buffer(JSCContext* context, int fd, std::string& why) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    why = "the host's answer is empty";
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize length = 0;
  void* data = buffer && jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &length) : nullptr;
  if (!data || length != size) {
    if (buffer) g_object_unref(buffer);
    why = "no room for it in the page";
    return nullptr;
  }
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = pread(fd, static_cast<char*>(data) + at, size - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_object_unref(buffer);
      why = n < 0 ? std::strerror(errno) : "the file is shorter than its size";
      return nullptr;
    }
    at += static_cast<std::size_t>(n);
  }
  return buffer;
}

void on_answer(GObject* page, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  if (!reply) {
    fail(call, std::string("The host did not answer the call: ") + (error ? error->message : "no reply"));
    if (error) g_error_free(error);
    return;
  }
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  gint32 index = -1;
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(h)"))) g_variant_get(parameters, "(h)", &index);
  const int fd = fds && index >= 0 ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  g_object_unref(reply);
  if (fd < 0) return fail(call, "The host's answer could not be read");
  std::string why;
  JSCValue* answer = answer_buffer(jsc_value_get_context(call->resolve), fd, why);
  close(fd);
  if (!answer) return fail(call, "The host's answer could not be read: " + why);
  settle(call, call->resolve, answer);
}

// The bytes of `body`: an ArrayBuffer's or a typed array's (its own range),
// none for undefined; false for anything else.
bool body_bytes(JSCValue* body, const void*& data, std::size_t& size) {
  gsize length = 0;
  data = nullptr;
  size = 0;
  if (jsc_value_is_undefined(body) || jsc_value_is_null(body)) return true;
  if (jsc_value_is_array_buffer(body)) {
    data = jsc_value_array_buffer_get_data(body, &length);
  } else if (jsc_value_is_typed_array(body)) {
    data = jsc_value_typed_array_get_data(body, &length);
    length = jsc_value_typed_array_get_size(body);
  } else {
    return false;
  }
  size = length;
  return true;
}

void byte_call(GPtrArray* arguments, gpointer page) {
  if (arguments->len != 4) return;
  auto* call_text = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
  auto* body = static_cast<JSCValue*>(g_ptr_array_index(arguments, 1));
  auto* call = new PendingCall{static_cast<JSCValue*>(g_object_ref(g_ptr_array_index(arguments, 2))),
                               static_cast<JSCValue*>(g_object_ref(g_ptr_array_index(arguments, 3)))};
  const void* data = nullptr;
  std::size_t size = 0;
  if (!jsc_value_is_string(call_text) || !body_bytes(body, data, size))
    return fail(call, "A byte call takes its JSON text and an ArrayBuffer or typed array");
  const int fd = sealed_memory_file(data, size);
  if (fd < 0) return fail(call, std::string("The call's bytes could not be handed over: ") + std::strerror(errno));
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  char* text = jsc_value_to_string(call_text);
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(k_byte_channel_message, g_variant_new("(sh)", text, 0), fds);
  g_free(text);
  g_object_unref(fds);
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, nullptr, on_answer, call);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || !is_app_origin_uri(uri)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function_variadic(context, k_byte_channel_function, G_CALLBACK(byte_call), page,
                                                       nullptr, G_TYPE_NONE);
  JSCValue* global = jsc_context_get_global_object(context);
  // Configurable, so that the host script can remove it once it holds it.
  jsc_value_object_define_property_data(global, k_byte_channel_function, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
