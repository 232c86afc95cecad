#include "shell/event_emitter.h"

namespace shell {
namespace {

// The page's bridge parses the payload text for the listeners that want a
// value (a frame's listener reads the text itself). Under automation the page
// installs a frame clock: it is then told when the event was posted and sent
// here, and when the page had it and had handled it, all on one wall clock.
constexpr const char* kDispatch =
    "const api = window.__TOLMO__;"
    "if (!api) return;"
    "const clock = window.__tolmoFrameClock;"
    "if (!clock) { api.__dispatch(event, payload); return; }"
    "const received = performance.timeOrigin + performance.now();"
    "api.__dispatch(event, payload);"
    "clock.dispatched(event, posted, sent, received, performance.timeOrigin + performance.now());";

void release_text(gpointer holder) { delete static_cast<std::shared_ptr<const std::string>*>(holder); }

// A string variant over the shared text itself: it stays alive until WebKit lets the variant go.
// Not trusted, so GLib checks it is valid UTF-8 without a stray NUL before WebKit reads it.
GVariant* borrowed_string(const std::shared_ptr<const std::string>& text) {
  auto* holder = new std::shared_ptr<const std::string>(text);
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, text->c_str(), text->size() + 1, FALSE, release_text,
                                 holder);
}

}  // namespace

double wall_clock_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

EventText event_text(std::string text) {
  return {std::make_shared<const std::string>(std::move(text)), wall_clock_ms()};
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void emit_event(WebKitWebView* view, const std::string& event, const nlohmann::json& payload) {
  emit_event_text(view, event, event_text(to_json_text(payload)));
}

void emit_event_text(WebKitWebView* view, const std::string& event, const EventText& payload) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", borrowed_string(payload.text));
  g_variant_builder_add(&args, "{sv}", "posted", g_variant_new_double(payload.posted_ms));
  g_variant_builder_add(&args, "{sv}", "sent", g_variant_new_double(wall_clock_ms()));
  // The call only reads the arguments and never takes the floating
  // reference: held and dropped here, or every event's payload (a frame's
  // is a few hundred kilobytes) stays in memory for good.
  GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
  webkit_web_view_call_async_javascript_function(view, kDispatch, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(arguments);
}

}  // namespace shell
