#include "osc_notify/notification_gate.h"

namespace osc_notify {

std::optional<commands::TerminalNotificationEvent> NotificationGate::admit(
    std::uint64_t tab_id, bool bell, const std::vector<OscNotification>& notifications, TimePoint now) {
  if (!bell && notifications.empty()) return std::nullopt;
  if (last_ && now - *last_ < std::chrono::seconds(1)) return std::nullopt;
  last_ = now;
  if (notifications.empty()) {
    return commands::TerminalNotificationEvent{tab_id, commands::NotificationSource::Bell, std::nullopt,
                                               std::nullopt};
  }
  const OscNotification& first = notifications.front();
  return commands::TerminalNotificationEvent{tab_id, commands::NotificationSource::Osc, first.title, first.body};
}

}  // namespace osc_notify
