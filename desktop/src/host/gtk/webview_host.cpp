#include "host/webview_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <iostream>
#include <memory>

#include "automation.h"
#include "byte_channel.h"
#include "private_folder.h"
#include "scheme_handler.h"
#include "host/startup_trace.h"
#include "webview_window.h"

namespace quillspan::host {

struct WebviewHost::Impl {
  std::vector<WindowSetup> setups;
  std::vector<std::unique_ptr<WebviewWindow>> windows;
  int open_windows = 0;
  WebKitWebContext* context = nullptr;
};

namespace {

// WebKit starts its sandbox with these; both are found where Debian puts them.
constexpr const char* k_bubblewrap = "/usr/bin/bwrap";
constexpr const char* k_dbus_proxy = "/usr/bin/xdg-dbus-proxy";

// True when bubblewrap can make the namespaces WebKit's sandbox asks for on
// this machine (a kernel or container may refuse user namespaces).
bool sandbox_can_start() {
  if (access(k_bubblewrap, X_OK) != 0 || access(k_dbus_proxy, X_OK) != 0) return false;
  const char* argv[] = {k_bubblewrap,    "--ro-bind",         "/",         "/",
                        "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
  gint status = -1;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                    GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                                    nullptr, nullptr, nullptr, &status, nullptr);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

// The web processes parse every PDF, font and image the user opens: they run
// in WebKit's bubblewrap sandbox, which sees only what the webview needs (its
// data and cache folders among them), not the user's files.
void enable_sandbox(WebKitWebContext* context, const char* data_dir, const char* cache_dir) {
  if (!sandbox_can_start()) {
    std::cerr << "quillspan: the web process runs without WebKit's sandbox: bubblewrap cannot make its namespaces "
                 "here\n";
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_add_path_to_sandbox(context, data_dir, FALSE);
  webkit_web_context_add_path_to_sandbox(context, cache_dir, FALSE);
}

// The data store keeps local storage and IndexedDB under the identifier, so
// the page's settings and keys survive restarts. The memory cache stays on
// (document-browser model): with it off, the webview drops what its preload
// scanner fetched and asks the store again for every script, style sheet
// and module of the page before it can show. Both folders are made private
// (0700) first: the data folder keeps the signing key in IndexedDB files.
WebKitWebContext* create_context(const std::string& identifier) {
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  for (const char* folder : {static_cast<const char*>(data_dir), static_cast<const char*>(cache_dir)}) {
    if (std::string error = make_private_folder(folder); !error.empty())
      std::cerr << "quillspan: the webview's folder is not private: " << error << "\n";
  }
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  enable_sandbox(context, data_dir, cache_dir);
  return context;
}

}  // namespace

WebviewHost::WebviewHost() : m_impl(std::make_unique<Impl>()) {}

WebviewHost::~WebviewHost() {
  m_impl->windows.clear();
  g_clear_object(&m_impl->context);
}

void WebviewHost::on_window_created(WindowSetup setup) {
  m_impl->setups.push_back(std::move(setup));
}

std::string WebviewHost::run(const HostSettings& settings) {
  // No arguments reach GTK: the program reads none of its own.
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open a display";
  trace_startup("display open");
  if (!settings.assets) return "no asset store";

  m_impl->context = create_context(settings.identifier);
  register_app_scheme(m_impl->context, *settings.assets, settings.content_security_policy);
  register_document_scheme(m_impl->context);
  load_byte_channel(m_impl->context);

  trace_startup("web context ready");

  const bool automated = automation_requested();
  if (automated) {
    enable_automation(m_impl->context, "Quillspan",
                      [this] { return m_impl->windows.empty() ? nullptr : m_impl->windows.front()->web_view(); });
  }

  for (const WindowOptions& options : settings.windows) {
    if (!options.create) continue;
    auto window = std::make_unique<WebviewWindow>(m_impl->context, options, automated);
    window->set_icon(settings.icon_width, settings.icon_height, settings.icon_rgba);
    g_signal_connect(window->gtk_window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* impl = static_cast<Impl*>(data);
                       if (--impl->open_windows == 0) gtk_main_quit();
                     }),
                     m_impl.get());
    ++m_impl->open_windows;
    for (const WindowSetup& setup : m_impl->setups) setup(*window, settings);
    m_impl->windows.push_back(std::move(window));
  }
  if (m_impl->windows.empty()) return "the configuration creates no window";
  trace_startup("windows created");
  for (auto& window : m_impl->windows) window->load_page();
  trace_startup("page requested");

  gtk_main();
  return {};
}

}  // namespace quillspan::host
