#include "shell/after_page_drawn.h"

#include <utility>

#include "shell/drawn_then_painted.h"

namespace shell {
namespace {

// Resolves after the animation frame that draws what is pending, and the one after it.
constexpr const char* kTwoAnimationFrames =
    "return await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))));";

// Lives until the script call has completed and the wait is over, whichever is last.
struct DrawWaiter {
  DrawnThenPainted wait;
  guint deadline = 0;
  GdkFrameClock* clock = nullptr;
  gulong paint_handler = 0;
  bool call_pending = true;

  explicit DrawWaiter(std::function<void()> then)
      : wait([then = std::move(then)]() mutable { run_when_idle(std::move(then)); }) {}

  void stop_watching() {
    if (deadline != 0) g_source_remove(std::exchange(deadline, 0));
    if (clock) {
      g_signal_handler_disconnect(clock, paint_handler);
      g_object_unref(std::exchange(clock, nullptr));
    }
  }

  void release_if_over() {
    if (!wait.done()) return;
    stop_watching();
    if (!call_pending) delete this;
  }
};

gboolean on_deadline(gpointer data) {
  auto* waiter = static_cast<DrawWaiter*>(data);
  waiter->deadline = 0;
  waiter->wait.deadline();
  waiter->release_if_over();
  return G_SOURCE_REMOVE;
}

void on_after_paint(GdkFrameClock*, gpointer data) {
  auto* waiter = static_cast<DrawWaiter*>(data);
  waiter->wait.painted();
  waiter->release_if_over();
}

// The page's picture is on screen once the window has painted after the page drew it: the web
// process hands its frames to this process, whose paint brings them to the display. A paint is
// asked for, so one comes even when the frame arrived before the page answered.
void wait_for_paint(DrawWaiter& waiter, GtkWidget* view) {
  GdkFrameClock* clock = gtk_widget_get_mapped(view) ? gtk_widget_get_frame_clock(view) : nullptr;
  if (!clock) {
    waiter.wait.page_drawn(false);
    return;
  }
  waiter.clock = GDK_FRAME_CLOCK(g_object_ref(clock));
  waiter.paint_handler = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), &waiter);
  waiter.wait.page_drawn(true);
  gtk_widget_queue_draw(view);
}

// The call always completes, drawn, failed or with its view gone.
void on_drawn(GObject* view, GAsyncResult* result, gpointer data) {
  auto* waiter = static_cast<DrawWaiter*>(data);
  waiter->call_pending = false;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value) {
    g_object_unref(value);
    if (!waiter->wait.done()) wait_for_paint(*waiter, GTK_WIDGET(view));
  } else {
    waiter->wait.page_drawn(false);
  }
  waiter->release_if_over();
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
