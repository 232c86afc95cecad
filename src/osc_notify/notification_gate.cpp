/*
 * Turns a chunk's bell and notifications into at most one event, limited by the time of the last
 * one let through.
 */
#include "osc_notify/notification_gate.h"

namespace osc_notify {

std::optional<wire::TerminalNotificationEvent> NotificationGate::admit(
    std::uint64_t tab_id, bool bell, const std::vector<OscNotification>& notifications, TimePoint now) {
  if (!bell && notifications.empty()) return std::nullopt;
  // Leaves last_ alone, so a steady stream of dropped events cannot keep the gate shut. Exactly
  // one second later passes.
  if (last_ && now - *last_ < std::chrono::seconds(1)) return std::nullopt;
  last_ = now;
  if (notifications.empty()) {
    return wire::TerminalNotificationEvent{tab_id, wire::NotificationSource::Bell, std::nullopt,
                                               std::nullopt};
  }
  const OscNotification& first = notifications.front();
  return wire::TerminalNotificationEvent{tab_id, wire::NotificationSource::Osc, first.title, first.body};
}

}  // namespace osc_notify
