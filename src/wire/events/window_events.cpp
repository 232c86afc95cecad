/*
 * Writes the window records as JSON objects, with nested tabs and free-form JSON values in place.
 */
#include "wire/events/window_events.h"

namespace wire {

void write_json(lib::JsonWriter& out, const ActivateBlankEvent& event) {
  out.begin_object();
  out.field("panel", event.panel);
  out.field("panel_desc", event.panel_desc);
  out.field("panel_title", event.panel_title);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const TabsAttachedEvent& event) {
  out.begin_object();
  // With no tabs the array is still written, as [] and not null.
  out.key("tabs");
  out.begin_array();
  for (const auto& tab : event.tabs) write_json(out, tab);
  out.end_array();
  out.field("payload", event.payload);
  out.end_object();
}

}  // namespace wire
