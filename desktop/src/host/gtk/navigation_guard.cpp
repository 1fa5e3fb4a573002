/*
 * Listens to WebKit's decide-policy signal and has bridge::judge_navigation weigh each
 * navigation's address against the application origin. Returning TRUE tells WebKit that the
 * decision was made here; FALSE passes it on to later handlers and then to WebKit's default.
 */
#include "navigation_guard.h"

#include "host/app_origin.h"
#include "bridge/navigation_policy.h"

namespace quillspan::host {
namespace {

using bridge::NavigationVerdict;

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // A response decision is of another class, so the cast below depends on this check.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  switch (bridge::judge_navigation(webkit_uri_request_get_uri(request), kAppOrigin)) {
    case NavigationVerdict::allow:
      return FALSE;  // WebKit's default: load it
    case NavigationVerdict::download:
      // The address is fetched as a download, and the page in the view stays.
      webkit_policy_decision_download(decision);
      return TRUE;
    case NavigationVerdict::refuse:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void install_navigation_guard(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace quillspan::host
