#include "shell/ipc_bridge.h"

#include <cstdio>
#include <optional>
#include <string>

#include "lib/unicode_text.h"
#include "shell/app.h"
#include "shell/asset_scheme.h"
#include "shell/invoke_answer.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

// Holds the page's pending promise until the one answer arrives on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  std::string command;
};

// The answer's text is made where the answer is given, so a large reply is
// not copied on the main thread.
struct Answer {
  std::shared_ptr<PendingReply> pending;
  std::string text;
};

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

gboolean deliver_answer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  PendingReply& p = *answer->pending;
  JSCValue* value = page_value(p.js, answer->text);
  if (value) {
    webkit_script_message_reply_return_value(p.reply, value);
    g_object_unref(value);
  } else {
    // The page must never be handed an empty answer: it would not know what failed.
    const std::string error = "the answer to " + p.command + " could not be handed to the page";
    std::fprintf(stderr, "[shell] %s\n", error.c_str());
    webkit_script_message_reply_return_error_message(p.reply, error.c_str());
  }
  webkit_script_message_reply_unref(p.reply);
  g_object_unref(p.js);
  return G_SOURCE_REMOVE;
}

Reply make_reply(const std::string& command, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(
      PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                   command});
  return Reply(command, [pending](InvokeOutcome outcome) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_answer,
                               new Answer{pending, page_answer(std::move(outcome))},
                               [](gpointer a) { delete static_cast<Answer*>(a); });
  });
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

void reject_now(JSCValue* message, WebKitScriptMessageReply* reply, const std::string& error) {
  make_reply("invoke", message, reply).fail(error);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  const char* uri = window->view() ? webkit_web_view_get_uri(window->view()) : nullptr;
  if (!uri || !is_app_uri(uri)) {
    std::fprintf(stderr, "[window %s] invoke refused from %s\n", window->label().c_str(), uri ? uri : "no page");
    reject_now(message, reply, "invoke is only accepted from the app's own page");
    return TRUE;
  }
  if (!jsc_value_is_object(message)) {
    reject_now(message, reply, "invoke message is not an object");
    return TRUE;
  }
  CommandCall call;
  call.name = string_property(message, "cmd");
  call.window_label = window->label();
  const std::string args = string_property(message, "args");
  call.args = args.empty() ? nlohmann::json::object() : nlohmann::json::parse(args, nullptr, false);
  if (call.name.empty() || call.args.is_discarded()) {
    reject_now(message, reply, "invoke needs a command name and JSON arguments");
    return TRUE;
  }
  if (!take_text_beside(message, call.args)) {
    reject_now(message, reply, "invoke's long text argument is not Unicode text in the place its arguments leave for it");
    return TRUE;
  }
  window->app().router().route(call, make_reply(call.name, message, reply));
  return TRUE;
}

}  // namespace

void install_ipc_bridge(WebKitUserContentManager* content, ShellWindow& window) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kIpcHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kIpcHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &window);
}

void uninstall_ipc_bridge(WebKitUserContentManager* content, ShellWindow& window) {
  g_signal_handlers_disconnect_by_data(content, &window);
  webkit_user_content_manager_unregister_script_message_handler(content, kIpcHandlerName);
}

}  // namespace shell
