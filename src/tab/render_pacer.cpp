#include "tab/render_pacer.h"

namespace tab {

using namespace std::chrono_literals;

std::optional<std::string> RenderPacer::should_emit(std::optional<std::string> target, TimePoint now) const {
  if (!target || !due(now)) return std::nullopt;
  return target;
}

bool RenderPacer::due(TimePoint now) const {
  if (!dirty) return false;
  const auto elapsed = now - last_emit;
  if (elapsed >= 1s) return true;
  const auto interval = focused ? std::chrono::steady_clock::duration(8ms) : std::chrono::steady_clock::duration(500ms);
  // Wraps when the page acknowledged a generation not sent yet; then only
  // the one-second rule sends frames until `sent` catches up.
  const std::uint64_t in_flight = sent - acked;
  return elapsed >= interval && in_flight < 2;
}

std::uint64_t RenderPacer::begin_frame(TimePoint now) {
  ++sent;
  dirty = false;
  last_emit = now;
  return sent;
}

}  // namespace tab
