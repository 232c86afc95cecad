#pragma once

#include <memory>
#include <string_view>

#include "wire/events/ssh_events.h"
#include "lib/json_writer.h"
#include "tab/event_emitter.h"

namespace ssh {

// Sends one of the connection events to every window; a failed emit is
// ignored (no window to tell).
template <class Event>
void emit_to_all(const std::shared_ptr<tab::EventEmitter>& emitter, std::string_view name, const Event& event) {
  if (!emitter) return;
  lib::JsonWriter out;
  wire::write_json(out, event);
  (void)emitter->emit_all(name, out.text());
}

}  // namespace ssh
