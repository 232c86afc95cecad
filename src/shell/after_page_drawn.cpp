#include "shell/after_page_drawn.h"

#include <utility>

namespace shell {
namespace {

// Resolves after the animation frame that draws what is pending, and the one after it.
constexpr const char* kTwoAnimationFrames =
    "return await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));";

struct DrawWaiter {
  std::function<void()> then;
  guint deadline = 0;

  void finish() {
    if (then) run_when_idle(std::exchange(then, nullptr));
  }
};

gboolean on_deadline(gpointer data) {
  auto* waiter = static_cast<DrawWaiter*>(data);
  waiter->deadline = 0;
  waiter->finish();
  return G_SOURCE_REMOVE;
}

// The call always completes, drawn, failed or with its view gone; the waiter ends here.
void on_drawn(GObject* view, GAsyncResult* result, gpointer data) {
  auto* waiter = static_cast<DrawWaiter*>(data);
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_object_unref(value);
  }
  if (waiter->deadline != 0) g_source_remove(waiter->deadline);
  waiter->finish();
  delete waiter;
}

}  // namespace

void run_when_idle(std::function<void()> then) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer work) -> gboolean {
        (*static_cast<std::function<void()>*>(work))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(then)),
      [](gpointer work) { delete static_cast<std::function<void()>*>(work); });
}

void after_page_drawn(WebKitWebView* view, guint at_most_ms, std::function<void()> then) {
  auto* waiter = new DrawWaiter{std::move(then)};
  waiter->deadline = g_timeout_add(at_most_ms, on_deadline, waiter);
  webkit_web_view_call_async_javascript_function(view, kTwoAnimationFrames, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_drawn, waiter);
}

}  // namespace shell
