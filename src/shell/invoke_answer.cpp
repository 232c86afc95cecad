#include "shell/invoke_answer.h"

#include <glib.h>

#include <string_view>

#include "lib/json_writer.h"

namespace shell {
namespace {

std::string around_written(bool ok, const std::string& written) {
  const std::string_view head = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  std::string out;
  out.reserve(head.size() + written.size() + 1);  // one allocation for a reply of any size
  out += head;
  out += written;
  out += '}';
  return out;
}

std::string base64(const Bytes& bytes) {
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

std::string invoke_answer_text(const InvokeOutcome& outcome) {
  if (const auto* written = std::get_if<JsonText>(&outcome.value)) return around_written(outcome.ok, written->text);
  lib::JsonWriter out;
  out.begin_object();
  out.field("ok", outcome.ok);
  if (!outcome.ok) {
    out.field("error", outcome.error);
  } else if (const auto* bytes = std::get_if<Bytes>(&outcome.value)) {
    out.field("bytes", base64(*bytes));
  } else {
    out.field("value", std::get<nlohmann::json>(outcome.value));
  }
  out.end_object();
  return out.take();
}

std::string page_answer(InvokeOutcome outcome) {
  const auto* written = std::get_if<JsonText>(&outcome.value);
  if (!written || !outcome.ok || !written->beside) return invoke_answer_text(outcome);
  const TextMember& beside = *written->beside;
  const std::string json = invoke_answer_text(outcome);
  std::string out;
  out.reserve(beside.member.size() + json.size() + beside.text.size() + 3);  // one allocation for any size
  out += '\x01';
  out += beside.member;
  out += '\n';
  out += json;
  out += '\n';
  out += beside.text;
  return out;
}

}  // namespace shell
