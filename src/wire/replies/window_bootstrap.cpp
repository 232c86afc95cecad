/*
 * Writes the start-up reply as a JSON object; a window without tabs gets an empty array, not null.
 */
#include "wire/replies/window_bootstrap.h"

namespace wire {

void write_json(lib::JsonWriter& out, const WindowBootstrap& bootstrap) {
  out.begin_object();
  out.field("mode", bootstrap.mode == WindowMode::Reserve ? "reserve" : "normal");
  out.key("tabs");
  out.begin_array();
  for (const auto& tab : bootstrap.tabs) write_json(out, tab);
  out.end_array();
  out.end_object();
}

}  // namespace wire
