/*
 * Writes the terminal records as flat JSON objects, one write_json overload per record.
 */
#include "wire/events/terminal_events.h"

namespace wire {

void write_json(lib::JsonWriter& out, const TerminalExitEvent& event) {
  out.begin_object();
  out.field("tab_id", event.tab_id);
  out.field("status", event.status);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const TerminalNotificationEvent& event) {
  out.begin_object();
  out.field("tab_id", event.tab_id);
  out.field("source", event.source == NotificationSource::Bell ? "bell" : "osc");
  // An absent title or body becomes null, so both keys stay present for a bell.
  out.field("title", event.title);
  out.field("body", event.body);
  out.end_object();
}

}  // namespace wire
