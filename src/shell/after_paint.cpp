#include "shell/after_paint.h"

#include <memory>
#include <utility>

namespace shell {
namespace {

struct PaintWaiter {
  std::function<void()> then;
  gulong handler = 0;
};

gboolean on_paint(GtkWidget* widget, cairo_t*, gpointer data) {
  // Disconnecting releases the waiter, which hands its work on.
  g_signal_handler_disconnect(widget, static_cast<PaintWaiter*>(data)->handler);
  return FALSE;
}

// Called when the handler is disconnected after the paint, or when the widget goes first.
void release_waiter(gpointer data, GClosure*) {
  std::unique_ptr<PaintWaiter> waiter(static_cast<PaintWaiter*>(data));
  run_when_idle(std::move(waiter->then));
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

void after_next_paint(GtkWidget* widget, std::function<void()> then) {
  auto* waiter = new PaintWaiter{std::move(then)};
  waiter->handler = g_signal_connect_data(widget, "draw", G_CALLBACK(on_paint), waiter, release_waiter,
                                          G_CONNECT_AFTER);
}

}  // namespace shell
