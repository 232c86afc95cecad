/*
 * Filters a list of window frames down to eligible ones and converts their physical pixels to
 * logical ones with each window's own scale factor, either to list them by focus recency or to
 * find the one under a point. Both searches share one filter on label, use and visibility but
 * treat minimized windows differently. Tear-off placement is separate arithmetic that reads no
 * frames and does no scaling.
 */
#include "window_pool/drag_targets.h"

#include <algorithm>

namespace window_pool {
namespace {

// A visibility that could not be queried counts as hidden.
bool candidate(const WindowFrame& f, const std::string& exclude, const InUse& in_use) {
  return f.label != exclude && in_use(f.label) && f.visible.value_or(false);
}

double scale_of(const WindowFrame& f) { return f.scale_factor.value_or(1.0); }

// A label missing from the order gets order.size(), one past the last real rank, so never-focused
// windows tie and sort last.
std::size_t focus_rank(const std::vector<std::string>& order, const std::string& label) {
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), label) - order.begin());
}

}  // namespace

std::vector<wire::DragTarget> drag_targets(const std::vector<WindowFrame>& frames, const std::string& exclude,
                                               const InUse& in_use, const std::vector<std::string>& focus_order) {
  std::vector<wire::DragTarget> targets;
  for (const WindowFrame& f : frames) {
    if (!candidate(f, exclude, in_use) || f.minimized.value_or(true)) continue;
    if (!f.outer_position || !f.outer_size || !f.inner_position) continue;
    const double s = scale_of(f);
    targets.push_back({f.label, f.outer_position->x / s, f.outer_position->y / s, f.outer_size->width / s,
                       f.outer_size->height / s, f.inner_position->x / s, f.inner_position->y / s});
  }
  // Stability matters for those ties: it keeps them in the order of `frames`.
  std::stable_sort(targets.begin(), targets.end(), [&](const auto& a, const auto& b) {
    return focus_rank(focus_order, a.label) < focus_rank(focus_order, b.label);
  });
  return targets;
}

std::optional<std::string> window_at_point(const std::vector<WindowFrame>& frames, double x, double y,
                                           const std::string& exclude, const InUse& in_use) {
  for (const WindowFrame& f : frames) {
    if (!candidate(f, exclude, in_use) || !f.outer_position || !f.outer_size) continue;
    const double s = scale_of(f);
    const double left = f.outer_position->x / s, top = f.outer_position->y / s;
    const double width = f.outer_size->width / s, height = f.outer_size->height / s;
    if (left <= x && x <= left + width && top <= y && y <= top + height) return f.label;
  }
  return std::nullopt;
}

namespace {

// The lower bound is applied last so that it wins when the length exceeds the span: 2000 in a span
// of 1600 from 0 gives at most -400, then 0.
double into_span(double start, double length, double span_start, double span_length) {
  return std::max(span_start, std::min(start, span_start + span_length - length));
}

}  // namespace

PhysicalPoint tear_off_position(double screen_x, double screen_y, double width, double height,
                                const std::optional<ScreenArea>& area) {
  const PhysicalPoint centred{screen_x - width / 2, screen_y - height / 2};
  if (!area) return centred;
  return {into_span(centred.x, width, area->x, area->width), into_span(centred.y, height, area->y, area->height)};
}

}  // namespace window_pool
