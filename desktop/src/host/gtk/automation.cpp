/*
 * Lets WebDriver sessions drive a view the program already has. Enabling it on a context installs
 * a handler that names the application to each new session and answers its requests for a view
 * through the caller's function. One heap state serves both signals.
 */
#include "automation.h"

#include <cstdlib>
#include <string>

namespace quillspan::host {
namespace {

struct AutomationState {
  std::string name;
  std::function<WebKitWebView*()> main_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationState*>(data)->main_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->name.c_str());
  webkit_automation_session_set_application_info(session, info);
  // The session keeps what it needs of the info, so the reference made here is given up.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_requested() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  // A variable that is set but empty counts as not requested.
  return server && *server;
}

void enable_automation(WebKitWebContext* context, const char* application_name,
                       std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* state = new AutomationState{application_name, std::move(main_view)};
  // The connection on the context owns the state and deletes it when it goes; session handlers
  // only borrow the pointer.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), state,
      [](gpointer p, GClosure*) { delete static_cast<AutomationState*>(p); }, GConnectFlags(0));
}

}  // namespace quillspan::host
