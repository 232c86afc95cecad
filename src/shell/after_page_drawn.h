#pragma once
// Work that must not compete with what the user waits to see: it runs once
// the main loop has nothing more urgent, after a page has drawn.
#include <webkit2/webkit2.h>

#include <functional>

namespace shell {

// Runs `then` on the main loop at low priority, once it is idle. Callable from any thread.
void run_when_idle(std::function<void()> then);

// Runs `then` as run_when_idle does once the page has gone through two
// animation frames (so what it had to draw when this was called is drawn)
// and the window has then painted (so it is on screen), or once `at_most_ms`
// have passed first (a hidden or stalled page), or once the view is gone.
void after_page_drawn(WebKitWebView* view, guint at_most_ms, std::function<void()> then);

}  // namespace shell
