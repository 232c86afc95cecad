#include "tab/render_pacer.h"

#include <algorithm>

namespace tab {

using namespace std::chrono_literals;

std::optional<std::string> RenderPacer::should_emit(std::optional<std::string> target, TimePoint now) const {
  if (!target || !due(now)) return std::nullopt;
  return target;
}

namespace {

constexpr RenderPacer::Duration LONGEST_GAP = 1s;

}  // namespace

bool RenderPacer::due(TimePoint now) const {
  if (!dirty) return false;
  const auto elapsed = now - last_emit;
  if (elapsed >= LONGEST_GAP) return true;
  return elapsed >= interval() && in_flight() < 2;
}

RenderPacer::Duration RenderPacer::wait_limit(TimePoint now, Duration longest) const {
  if (!dirty) return longest;
  // While two frames wait for acknowledgement only the one-second rule can
  // send sooner than an event; an acknowledgement comes as a message and
  // wakes the loop by itself.
  const TimePoint due_at = last_emit + (in_flight() < 2 ? interval() : LONGEST_GAP);
  // Due already but not sent: there is no window to send to, and nothing
  // changes that sooner than an event.
  if (due_at <= now) return longest;
  return std::min(longest, due_at - now);
}

RenderPacer::Duration RenderPacer::interval() const { return focused ? Duration(8ms) : Duration(500ms); }

// Wraps when the page acknowledged a generation not sent yet; then only the
// one-second rule sends frames until `sent` catches up.
std::uint64_t RenderPacer::in_flight() const { return sent - acked; }

std::uint64_t RenderPacer::begin_frame(TimePoint now) {
  ++sent;
  dirty = false;
  last_emit = now;
  return sent;
}

}  // namespace tab
