/*
 * Launches the application registered for an address through GIO. An empty result means success;
 * otherwise it is GIO's error text, or "no handler" when GIO set no error.
 */
#include "gtk_system_shell.h"

namespace quillspan::host::gtk {

std::string GtkSystemShell::open_with_default_handler(const std::string& address) {
  GError* error = nullptr;
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(
      m_parent ? gtk_widget_get_display(GTK_WIDGET(m_parent)) : gdk_display_get_default());
  const gboolean launched = g_app_info_launch_default_for_uri(address.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  if (launched) return {};
  std::string reason = error ? error->message : "no handler";
  g_clear_error(&error);
  return reason;
}

}  // namespace quillspan::host::gtk
