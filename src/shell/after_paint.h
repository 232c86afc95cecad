#pragma once
// Work that must not compete with what the user waits to see: it runs once
// the main loop has nothing more urgent, after a widget's next paint.
#include <gtk/gtk.h>

#include <functional>

namespace shell {

// Runs `then` on the main loop at low priority, once it is idle.
void run_when_idle(std::function<void()> then);

// Runs `then` as run_when_idle does once the widget has painted again, or
// once the widget is gone without having painted.
void after_next_paint(GtkWidget* widget, std::function<void()> then);

}  // namespace shell
