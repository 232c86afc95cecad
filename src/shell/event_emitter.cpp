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
  // The call only reads the arguments and never takes the floating
  // reference: held and dropped here, or every event's payload (a frame's
  // is a few hundred kilobytes) stays in memory for good.
  GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
  webkit_web_view_call_async_javascript_function(view, kDispatch, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(arguments);
}

}  // namespace shell
