/*
 * Keeps a hidden reserve window in hand and turns it into a visible one when a blank window is
 * asked for. A reserve is registered, built, and becomes claimable once its page has booted; a
 * request then claims it, or builds a visible fallback when there is none to claim. Each request
 * ends by asking for a refill.
 */
#include "window_pool/window_pool.h"

#include <cstdio>

namespace window_pool {

void track_window(const WindowContext& context, const std::string& label, tab::WindowRole role) {
  // Every window built here starts loading its page: it takes frames once the page asks for its role.
  context.registry->register_window(label, role, tab::WindowPage::Loading);
}

void spawn_reserve(const WindowContext& context) {
  if (context.exiting->load()) return;
  const std::string label = context.counter->next_label();
  // Registering before the build holds the single reserve place while the window is being made. A
  // refusal leaves the number spent.
  if (!context.registry->register_reserve_window(label)) return;
  const auto built = context.windows->build(WindowBuild{label, WindowBuildKind::Reserve});
  if (!built) {
    std::fprintf(stderr, "window_pool: failed to spawn reserve: %s\n", lib::to_string(built.error()).c_str());
    (void)context.registry->drop_window(label);
    return;
  }
  track_window(context, label, tab::WindowRole::Reserve);
  // The flag may have been raised while the window was being built, after the check at the top, so
  // the new reserve is closed again.
  if (context.exiting->load()) log_window_failure(label, "close", context.windows->close(label));
}

// The three keys are present in both cases. A panel without a title still sends a null
// "panel_title".
nlohmann::json activate_blank_event(const std::optional<PanelSpec>& panel) {
  if (!panel) return {{"panel", nullptr}, {"panel_desc", nullptr}, {"panel_title", nullptr}};
  return {{"panel", panel->kind},
          {"panel_desc", panel->desc},
          {"panel_title", panel->title ? nlohmann::json(*panel->title) : nlohmann::json(nullptr)}};
}

namespace {

bool show_claimed_reserve(const WindowContext& context, const std::optional<PanelSpec>& panel) {
  auto claimed = context.registry->claim_ready_reserve();
  if (!claimed) return false;
  const auto& [label, tab_ids] = *claimed;
  // Tabs the reserve already held are closed before the existence check, so they end even when the
  // window itself has vanished and the caller falls back.
  for (std::uint64_t id : tab_ids) (void)context.registry->close(id);
  if (!context.windows->exists(label)) return false;
  (void)context.windows->emit(label, "window:activate-blank", activate_blank_event(panel));
  // The event goes out before the window is shown. Its result is ignored, so a failed emit does
  // not keep the window hidden.
  log_window_failure(label, "show", context.windows->show(label));
  log_window_failure(label, "set_focus", context.windows->focus(label));
  return true;
}

void open_fallback_window(const WindowContext& context) {
  const std::string label = context.counter->next_label();
  const auto built = context.windows->build(WindowBuild{label, WindowBuildKind::Fallback});
  if (!built) {
    std::fprintf(stderr, "activate_blank_window: fallback build failed: %s\n", lib::to_string(built.error()).c_str());
    return;
  }
  // The label is tracked before its first tab starts. After a failed build neither happens.
  track_window(context, label, tab::WindowRole::InUse);
  context.prespawn(label);
}

}  // namespace

void activate_blank_window(const WindowContext& context, const std::optional<PanelSpec>& panel) {
  if (!show_claimed_reserve(context, panel)) open_fallback_window(context);
  // Also runs after a fallback. If an unbooted reserve is still open then, spawn_reserve is
  // refused by the registry and no second one appears.
  context.replenish();
}

void setup(const WindowContext& context) {
  if (context.windows->exists("main")) {
    track_window(context, "main", tab::WindowRole::InUse);
    context.prespawn("main");
  }
  // With a gate set, the first refill comes from its release instead.
  if (!context.first_reserve) spawn_reserve(context);
}

}  // namespace window_pool
