#pragma once
// Delivers an event to one view's page. The payload travels as data (a
// JSON text argument), never spliced into the evaluated code.
#include <webkit2/webkit2.h>

#include <string>

#include <nlohmann/json.hpp>

namespace shell {

void emit_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload);
// The same with the payload already written out as JSON text.
void emit_event_text(WebKitWebView* view, const std::string& event, const std::string& payload_text);

// JSON text of a value; invalid UTF-8 in strings is replaced, never thrown.
std::string to_json_text(const nlohmann::json& value);

}  // namespace shell
