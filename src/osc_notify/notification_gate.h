#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "wire/events/terminal_events.h"
#include "osc_notify/osc_scanner.h"

namespace osc_notify {

// At most one "terminal:notification" per second per tab. A bell or
// notifications arriving within a second of the last one that passed are
// dropped, not queued.
class NotificationGate {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The event for one chunk that rang the bell or held notifications: its
  // first notification ("osc"), else the bell; none when the gate is shut.
  std::optional<wire::TerminalNotificationEvent> admit(std::uint64_t tab_id, bool bell,
                                                           const std::vector<OscNotification>& notifications,
                                                           TimePoint now);

 private:
  std::optional<TimePoint> last_;
};

}  // namespace osc_notify
