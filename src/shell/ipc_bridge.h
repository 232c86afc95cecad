#pragma once
// The page's invoke channel: a script message handler with reply named
// "tolmo" on the view's own user-content manager. Messages are accepted only
// while the view shows the app's own origin.
#include <webkit2/webkit2.h>

namespace shell {

class ShellWindow;

inline constexpr const char* kIpcHandlerName = "tolmo";

void install_ipc_bridge(WebKitUserContentManager* content, ShellWindow& window);
void uninstall_ipc_bridge(WebKitUserContentManager* content, ShellWindow& window);

}  // namespace shell
