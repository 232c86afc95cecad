/*
 * Handles a page's first request, tears tabs off into their own window and clears the windows away
 * for an update. A tear-off uses the ready reserve if it can and builds a window otherwise, then
 * requests a refill. Preparing and abandoning an update are a pair linked by the update_pending
 * flag.
 */
#include "window_pool/window_operations.h"

#include <cmath>
#include <limits>

#include "window_pool/drag_targets.h"
#include "window_pool/window_pool.h"

namespace window_pool {

// NaN is handled first and the upper limit applied before the cast, because converting a double
// that does not fit the integer type is undefined. 13.7 gives 13, 0.4 gives 1 and 1e12 gives
// 4294967295.
std::uint32_t prespawn_cell_size(double font_size) {
  if (std::isnan(font_size)) return 1;
  const double limit = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(std::trunc(std::max(font_size, 1.0)), limit));
}

lib::Result<void> check_own_window(const std::string& caller, const std::string& label) {
  if (caller == label) return {};
  return lib::AppError::Other{"window " + caller + " cannot act on window " + label};
}

wire::WindowBootstrap bootstrap_window(tab::TabRegistry& registry, const std::string& label) {
  // The page asks once its listeners are in place: from now on its tabs' frames reach it.
  registry.mark_page_listening(label);
  if (registry.is_reserve_window(label)) {
    // From here on claim_ready_reserve may hand this window out.
    registry.mark_reserve_ready(label);
    return {wire::WindowMode::Reserve, {}};
  }
  return {wire::WindowMode::Normal, registry.window_tabs(label)};
}

namespace {

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int whole(double v) { return static_cast<int>(std::lround(v)); }

std::optional<std::string> place_claimed_reserve(const WindowContext& context, const TearOffRequest& r,
                                                 PhysicalPoint at) {
  auto claimed = context.registry->claim_ready_reserve();
  if (!claimed || !context.windows->exists(claimed->first)) return std::nullopt;
  const std::string& label = claimed->first;
  for (std::uint64_t id : claimed->second) (void)context.registry->close(id);
  // Size and position are set before the window is shown, so it does not appear at its old place
  // first. A failed step is logged and the rest still run.
  log_window_failure(label, "set_size", context.windows->set_size(label, whole(r.width), whole(r.height)));
  log_window_failure(label, "set_position", context.windows->set_position(label, whole(at.x), whole(at.y)));
  log_window_failure(label, "show", context.windows->show(label));
  log_window_failure(label, "set_focus", context.windows->focus(label));
  return label;
}

}  // namespace

lib::Result<std::string> tear_off_window(const WindowContext& context, const TearOffRequest& request) {
  const PhysicalPoint at = tear_off_position(request.screen_x, request.screen_y, request.width, request.height,
                                             context.windows->placement_area(request.screen_x, request.screen_y));
  if (auto label = place_claimed_reserve(context, request, at)) {
    context.replenish();
    return *label;
  }
  const std::string label = context.counter->next_label();
  const auto built = context.windows->build(
      WindowBuild{label, WindowBuildKind::TornOff, whole(request.width), whole(request.height), whole(at.x), whole(at.y)});
  if (!built) return lib::AppError::Other{"build window: " + lib::to_string(built.error())};
  track_window(context, label, tab::WindowRole::InUse);
  context.replenish();
  return label;
}

void prepare_for_update(const WindowContext& context, const std::string& keep) {
  // Both flags go up before the first window is destroyed: the destroy events that follow must not
  // request refills. The labels are a copy, so destroying windows does not disturb the loop.
  context.update_pending->store(true);
  context.exiting->store(true);
  for (const std::string& label : context.windows->labels()) {
    if (label != keep) (void)context.windows->destroy(label);
  }
}

void abandon_update(const WindowContext& context) {
  // The exchange lets only one call act for each prepared update. The exiting flag must be cleared
  // before spawn_reserve, which returns at once while it is raised.
  if (!context.update_pending->exchange(false)) return;
  context.exiting->store(false);
  spawn_reserve(context);
}

}  // namespace window_pool
