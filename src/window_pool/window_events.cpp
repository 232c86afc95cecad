/*
 * Turns focus and destroy events into updates of the focus order and the registry, and decides
 * after a destroy whether to quit or to request a refill.
 */
#include "window_pool/window_events.h"

#include <algorithm>

namespace window_pool {
namespace {

void on_focus(const WindowContext& context, const std::string& label, bool focused) {
  if (focused) context.focus_order->focused(label);
  context.registry->set_window_focused(label, focused);
}

// A label counts only if the window system lists it and the registry has it in use, so a lone
// hidden reserve gives false.
bool any_window_in_use(const WindowContext& context) {
  const auto labels = context.windows->labels();
  return std::any_of(labels.begin(), labels.end(),
                     [&](const std::string& l) { return context.registry->is_open_window_in_use(l); });
}

void on_destroyed(const WindowContext& context, const std::string& label) {
  context.focus_order->destroyed(label);
  // Dropping the label first yields the tabs to close and keeps this window out of the in-use
  // check below, even if the window system still lists it.
  for (std::uint64_t id : context.registry->drop_window(label)) (void)context.registry->close(id);
  if (context.release_window) context.release_window(label);
  if (!any_window_in_use(context)) {
    context.windows->quit();
    return;
  }
  if (!context.exiting->load()) context.replenish();
}

}  // namespace

void on_window_event(const WindowContext& context, const std::string& label, WindowEvent event) {
  switch (event) {
    case WindowEvent::Focused:
      return on_focus(context, label, true);
    case WindowEvent::Unfocused:
      return on_focus(context, label, false);
    case WindowEvent::Destroyed:
      return on_destroyed(context, label);
  }
}

}  // namespace window_pool
