/*
 * Turns an invoke's outcome into the string handed to the page. Results already written as JSON
 * are wrapped by concatenation, while others go through the JSON writer. When a success carries a
 * long text beside it, the answer is framed with that text's first piece, and the remainder is
 * returned for the caller to hold under the same rest_id.
 */
#include "shell/invoke_answer.h"

#include <glib.h>

#include <string_view>

#include "lib/json_writer.h"
#include "shell/text_pieces.h"

namespace shell {
namespace {

std::string around_written(bool ok, const std::string& written, const std::string& tail = "") {
  const std::string_view head = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  std::string out;
  // The extra 1 is the closing brace.
  out.reserve(head.size() + written.size() + tail.size() + 1);  // one allocation for a reply of any size
  out += head;
  out += written;
  out += tail;
  out += '}';
  return out;
}

// Starts with a comma because it follows the value inside the same object: id 7 with 2 pieces
// gives ,"more":{"id":7,"pieces":2}.
std::string more_member(std::uint64_t rest_id, std::size_t pieces) {
  return R"(,"more":{"id":)" + std::to_string(rest_id) + R"(,"pieces":)" + std::to_string(pieces) + "}";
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
  // Tested before the value's type, so a failure reports its error whatever else the outcome
  // holds.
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

PageAnswer page_answer(InvokeOutcome outcome, std::uint64_t rest_id) {
  auto* written = std::get_if<JsonText>(&outcome.value);
  if (!written || !outcome.ok || !written->beside) return {invoke_answer_text(outcome), std::nullopt};
  lib::TextBeside& beside = *written->beside;
  const std::size_t first_end = piece_end(beside.text, 0);
  // Counts only the pieces after the first; zero means the whole text fits in this answer.
  const std::size_t more = piece_count(beside.text, first_end);
  const std::string json = around_written(true, written->text, more == 0 ? "" : more_member(rest_id, more));
  PageAnswer out;
  // The 3 covers the leading \x01 and the two newlines.
  out.text.reserve(beside.member.size() + json.size() + first_end + 3);  // one allocation for any size
  out.text += '\x01';
  out.text += beside.member;
  out.text += '\n';
  out.text += json;
  out.text += '\n';
  out.text.append(beside.text, 0, first_end);
  // The text is moved out only after its first piece was copied above; first_end is where the next
  // piece starts.
  if (more > 0) out.rest = HeldRest{std::move(beside.text), first_end};
  return out;
}

}  // namespace shell
