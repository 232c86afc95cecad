/*
 * Answers a web view's decide-policy signal. An app address navigates in place. Other navigations,
 * and requests for a new window, are ignored, and a web or mailto link is first handed to the
 * desktop if a user gesture caused it. The handler keeps no state between signals.
 */
#include "shell/navigation_policy.h"

#include <cstdio>
#include <string_view>

#include "shell/asset_scheme.h"

namespace shell {
namespace {

bool is_external_link(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

void open_externally(const char* uri, WebKitNavigationAction* action) {
  if (!is_external_link(uri) || !webkit_navigation_action_is_user_gesture(action)) return;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "[shell] opening %s failed: %s\n", uri, error->message);
    g_error_free(error);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  // Response decisions are not navigation decisions, so they must leave before the cast below;
  // FALSE hands them to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A new-window request fails this test even for an app address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (uri) open_externally(uri, action);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace shell
