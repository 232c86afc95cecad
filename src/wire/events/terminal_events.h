#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// "terminal:exit": a tab's program has ended.
struct TerminalExitEvent {
  std::uint64_t tab_id = 0;
  std::int32_t status = 0;
};

enum class NotificationSource { Osc, Bell };

// "terminal:notification": a notification sequence or a bell; a bell has
// neither title nor body.
struct TerminalNotificationEvent {
  std::uint64_t tab_id = 0;
  NotificationSource source = NotificationSource::Osc;
  std::optional<std::string> title;
  std::optional<std::string> body;
};

void write_json(lib::JsonWriter& out, const TerminalExitEvent& event);
void write_json(lib::JsonWriter& out, const TerminalNotificationEvent& event);

}  // namespace wire
