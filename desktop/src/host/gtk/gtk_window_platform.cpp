/*
 * Builds the GTK implementations for one WebviewWindow and gives them out as a single
 * WindowPlatform. One heap object owns the parts and the platform made from them, together with
 * callbacks for main-thread tasks, base directories and the unsaved-work mark. The webview's
 * services are installed after that object is built and before the platform is returned.
 */
#include "host/backend.h"

#include "base_directories.h"
#include "close_path.h"
#include "gdk_image_decoder.h"
#include "gtk_clipboard.h"
#include "gtk_file_dialogs.h"
#include "gtk_message_dialogs.h"
#include "gtk_process_control.h"
#include "gtk_system_shell.h"
#include "gtk_window.h"
#include "main_thread.h"
#include "webview_services.h"
#include "webview_window.h"

namespace quillspan::host::gtk {
namespace {

struct GtkWindowPlatform {
  // The unsaved-work callback captures the view's raw pointer and takes no reference, so it must
  // not be called once the view is gone.
  explicit GtkWindowPlatform(WebviewWindow& w)
      : window(w.gtk_window(), GTK_WIDGET(w.web_view())),
        dialogs(w.gtk_window()),
        shell(w.gtk_window()),
        process(w.web_view()),
        platform{w,
                 window,
                 clipboard,
                 dialogs,
                 shell,
                 process,
                 images,
                 file_dialogs,
                 [](std::function<void()> task) { run_on_main_thread(std::move(task)); },
                 [](std::string_view name, const std::string& identifier) {
                   return services::base_directory(name, identifier);
                 },
                 [view = w.web_view()](bool unsaved) { set_unsaved_work(view, unsaved); }} {}

  GtkPlatformWindow window;
  GtkPlatformClipboard clipboard;
  GtkMessageDialogs dialogs;
  GtkSystemShell shell;
  GtkProcessControl process;
  GdkImageDecoder images;
  services::GtkFileDialogs file_dialogs;
  // Must stay below the parts: members are constructed in declaration order, and this one is
  // initialized from them.
  platform::WindowPlatform platform;
};

}  // namespace
}  // namespace quillspan::host::gtk

namespace quillspan::host {

// The returned reference points into the heap object, so freeing that object would leave it
// dangling. A second call would build another set and install the services again.
platform::WindowPlatform& window_platform(WebviewWindow& window) {
  auto* built = new gtk::GtkWindowPlatform(window);  // lives until the process ends
  services::install_webview_services(window.web_view(), window.gtk_window());
  return built->platform;
}

}  // namespace quillspan::host
