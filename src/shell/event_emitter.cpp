#include "shell/event_emitter.h"

namespace shell {
namespace {

constexpr const char* kDispatch =
    "const api = window.__TOLMO__;"
    "if (api) api.__dispatch(event, JSON.parse(payload));";

}  // namespace

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void emit_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload) {
  emit_event_text(view, event, to_json_text(payload));
}

void emit_event_text(WebKitWebView* view, const std::string& event, const std::string& text) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(text.c_str()));
  webkit_web_view_call_async_javascript_function(view, kDispatch, -1, g_variant_builder_end(&args),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell
