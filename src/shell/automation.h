#pragma once
// Automation mode for end-to-end tests: WebKitWebDriver may drive the app's
// real windows. Enabled only when the environment sets TOLMO_AUTOMATION=1.
#include <webkit2/webkit2.h>

namespace shell {

class App;

bool automation_requested();
void enable_automation(WebKitWebContext* web, App& app);

}  // namespace shell
