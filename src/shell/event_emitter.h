#pragma once
// Delivers an event to one view's page. The payload travels as data (a
// JSON text argument), never spliced into the evaluated code.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace shell {

// A payload already written out as JSON text, shared by every window it goes
// to, with the moment (wall clock, ms since the epoch) it was handed over for
// delivery on any thread.
struct EventText {
  std::shared_ptr<const std::string> text;
  double posted_ms;
};

// Milliseconds since the epoch: the clock the page's performance.timeOrigin counts from.
double wall_clock_ms();

EventText event_text(std::string text);

void emit_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload);
// The same with the payload already written out; the page reads the text in
// place, without a copy of it on this side.
void emit_event_text(WebKitWebView* view, const std::string& event, const EventText& payload);

// JSON text of a value; invalid UTF-8 in strings is replaced, never thrown.
std::string to_json_text(const nlohmann::json& value);

}  // namespace shell
