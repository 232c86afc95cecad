#pragma once
// Keeps every frame of a view on the app's own origin: other addresses are
// refused, and web links the user follows open in the desktop's opener.
#include <webkit2/webkit2.h>

namespace shell {

void install_navigation_policy(WebKitWebView* view);

}  // namespace shell
