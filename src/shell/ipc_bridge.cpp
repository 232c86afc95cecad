#include "shell/ipc_bridge.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "lib/unicode_text.h"
#include "shell/app.h"
#include "shell/asset_scheme.h"
#include "shell/held_texts.h"
#include "shell/invoke_answer.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

// What the handler of one window's page keeps: the rests of long answers
// the page is still to ask for.
struct Bridge {
  ShellWindow& window;
  std::shared_ptr<HeldTexts> held = std::make_shared<HeldTexts>();
};

// Holds the page's pending promise until the one answer arrives on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  std::string command;
  std::weak_ptr<HeldTexts> held;  // gone with the window
};

// The answer's text is made where the answer is given, so a large reply is
// not copied on the main thread.
struct Answer {
  std::shared_ptr<PendingReply> pending;
  std::uint64_t rest_id;
  PageAnswer page;
};

// Unique among every window's rests, so a page can never ask for another's.
std::atomic<std::uint64_t> next_rest_id{1};

// Handed over as one string for the page to parse: a result of thousands of
// rows built as objects here would be copied object by object into the page.
// A string is a value, never script source, so nothing in it can run. Made
// from the text's bytes, NULs included; null when none could be made.
JSCValue* page_value(JSCContext* js, const std::string& text) {
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  if (value && !jsc_value_is_string(value)) g_clear_object(&value);
  return value;
}

gboolean let_go_expired(gpointer data) {
  if (auto held = static_cast<std::weak_ptr<HeldTexts>*>(data)->lock()) held->let_go_expired(HeldTexts::Clock::now());
  return G_SOURCE_REMOVE;
}

// Keeps a long text's rest for the page's bridge to ask for; false when the window is gone.
bool hold_rest(PendingReply& p, std::uint64_t id, HeldRest rest) {
  const std::shared_ptr<HeldTexts> held = p.held.lock();
  if (!held) return false;
  held->hold(id, std::move(rest.text), rest.from, HeldTexts::Clock::now());
  // Once past its time a rest is let go even if the page never asks again.
  g_timeout_add_seconds_full(G_PRIORITY_DEFAULT_IDLE, HeldTexts::kHeldFor.count() + 1, let_go_expired,
                             new std::weak_ptr<HeldTexts>(held),
                             [](gpointer w) { delete static_cast<std::weak_ptr<HeldTexts>*>(w); });
  return true;
}

void return_value_or_error(WebKitScriptMessageReply* reply, JSCValue* value, const std::string& error) {
  if (value) {
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    // The page must never be handed an empty answer: it would not know what failed.
    std::fprintf(stderr, "[shell] %s\n", error.c_str());
    webkit_script_message_reply_return_error_message(reply, error.c_str());
  }
}

gboolean deliver_answer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  PendingReply& p = *answer->pending;
  const bool held = !answer->page.rest || hold_rest(p, answer->rest_id, std::move(*answer->page.rest));
  JSCValue* value = held ? page_value(p.js, answer->page.text) : nullptr;
  return_value_or_error(p.reply, value, "the answer to " + p.command + " could not be handed to the page");
  webkit_script_message_reply_unref(p.reply);
  g_object_unref(p.js);
  return G_SOURCE_REMOVE;
}

Reply make_reply(const std::string& command, JSCValue* message, WebKitScriptMessageReply* reply,
                 const Bridge& bridge) {
  auto pending = std::make_shared<PendingReply>(
      PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                   command, bridge.held});
  return Reply(command, [pending](InvokeOutcome outcome) {
    const std::uint64_t rest_id = next_rest_id.fetch_add(1);
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_answer,
                               new Answer{pending, rest_id, page_answer(std::move(outcome), rest_id)},
                               [](gpointer a) { delete static_cast<Answer*>(a); });
  });
}

// The page's bridge asks for the next piece of a long answer's rest with {more: id}.
void hand_next_piece(Bridge& bridge, JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCValue* id_value = jsc_value_object_get_property(message, "more");
  const double id = jsc_value_is_number(id_value) ? jsc_value_to_double(id_value) : -1;
  g_object_unref(id_value);
  std::optional<std::string> piece;
  if (id >= 1 && id == std::floor(id)) {
    piece = bridge.held->next_piece(static_cast<std::uint64_t>(id), HeldTexts::Clock::now());
  }
  JSCValue* value = piece ? page_value(jsc_value_get_context(message), *piece) : nullptr;
  return_value_or_error(reply, value, piece ? "a piece of a long answer could not be handed to the page"
                                            : "the rest of this long answer is no longer held");
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string out;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    out = text;
    g_free(text);
  }
  g_object_unref(value);
  return out;
}

// The UTF-8 of a string property, NULs included; none when it is absent or no string.
std::optional<std::string> text_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    out.emplace(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
  }
  g_object_unref(value);
  return out;
}

// A long text argument comes beside the arguments' JSON, which holds null
// under its name, so that the page need not write it as JSON nor this side
// parse it. False when the two do not fit together or the text is no UTF-8.
bool take_text_beside(JSCValue* message, nlohmann::json& args) {
  const std::optional<std::string> member = text_property(message, "member");
  if (!member) return true;
  std::optional<std::string> text = text_property(message, "text");
  const auto at = args.is_object() ? args.find(*member) : args.end();
  if (!text || at == args.end() || !at->is_null() || !lib::is_valid_utf8(*text)) {
    return false;
  }
  *at = std::move(*text);
  return true;
}

void reject_now(JSCValue* message, WebKitScriptMessageReply* reply, const Bridge& bridge, const std::string& error) {
  make_reply("invoke", message, reply, bridge).fail(error);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& bridge = *static_cast<Bridge*>(data);
  ShellWindow* window = &bridge.window;
  const char* uri = window->view() ? webkit_web_view_get_uri(window->view()) : nullptr;
  if (!uri || !is_app_uri(uri)) {
    std::fprintf(stderr, "[window %s] invoke refused from %s\n", window->label().c_str(), uri ? uri : "no page");
    reject_now(message, reply, bridge, "invoke is only accepted from the app's own page");
    return TRUE;
  }
  window->note_request();
  if (!jsc_value_is_object(message)) {
    reject_now(message, reply, bridge, "invoke message is not an object");
    return TRUE;
  }
  if (jsc_value_object_has_property(message, "more")) {
    hand_next_piece(bridge, message, reply);
    return TRUE;
  }
  CommandCall call;
  call.name = string_property(message, "cmd");
  call.window_label = window->label();
  const std::string args = string_property(message, "args");
  call.args = args.empty() ? nlohmann::json::object() : nlohmann::json::parse(args, nullptr, false);
  if (call.name.empty() || call.args.is_discarded()) {
    reject_now(message, reply, bridge, "invoke needs a command name and JSON arguments");
    return TRUE;
  }
  if (!take_text_beside(message, call.args)) {
    reject_now(message, reply, bridge, "invoke's long text argument is not Unicode text in the place its arguments leave for it");
    return TRUE;
  }
  window->app().router().route(call, make_reply(call.name, message, reply, bridge));
  return TRUE;
}

}  // namespace

void install_ipc_bridge(WebKitUserContentManager* content, ShellWindow& window) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kIpcHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kIpcHandlerName;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), new Bridge{window},
                        [](gpointer b, GClosure*) { delete static_cast<Bridge*>(b); }, GConnectFlags{});
}

void uninstall_ipc_bridge(WebKitUserContentManager* content, ShellWindow&) {
  g_signal_handlers_disconnect_matched(content, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(on_message), nullptr);
  webkit_user_content_manager_unregister_script_message_handler(content, kIpcHandlerName);
}

}  // namespace shell
