#include "shell/invoke_answer.h"

#include <gtest/gtest.h>

#include "commands/binding/reply.h"
#include "lib/json_writer.h"
#include "shell/text_pieces.h"

namespace shell {
namespace {

// What a command writes when its record holds the awkward cases: text that
// is not ASCII, the two line separators JavaScript source once refused, a
// closing script tag, integers past a double's exact range, a float with a
// whole value, and nested records whose keys are not in sorted order.
std::string awkward_reply_text() {
  lib::JsonWriter out;
  out.begin_object();
  out.field("zone", "é 漢字 🙂 \u2028 \u2029 </script><!-- \"q\" \\ \x01");
  out.field("largest", std::uint64_t{18446744073709551615u});
  out.field("smallest", std::int64_t{-9223372036854775807 - 1});
  out.field("whole", 100.0);
  out.key("inner");
  out.begin_object();
  out.field("b", 1);
  out.key("a");
  out.begin_array();
  out.begin_object();
  out.key("y");
  out.null();
  out.end_object();
  out.end_array();
  out.end_object();
  out.end_object();
  return out.take();
}

// What the page's bridge parses: the same bytes as the command wrote, so
// nothing has been decoded and encoded again on the way.
TEST(InvokeAnswer, WrittenRepliesAndErrorsGoInAsTheyWereWritten) {
  const std::string value = awkward_reply_text();
  const commands::Reply error = commands::error_reply(lib::AppError::Other{"tab \u2028 \"3\" not found"});
  struct Case {
    bool ok;
    std::string written;
    std::string page_gets;
  } cases[] = {
      {true, value, R"({"ok":true,"value":)" + value + "}"},
      {false, error.json, R"({"ok":false,"error":"tab )" "\u2028" R"( \"3\" not found"})"},
  };
  for (const auto& c : cases) {
    InvokeOutcome outcome{c.ok, JsonText{c.written}, {}};
    EXPECT_EQ(invoke_answer_text(outcome), c.page_gets);
  }
}

TEST(InvokeAnswer, HeldValuesBytesAndPlainErrorsAreWrittenHere) {
  const std::string error = "refused: \"x\" \\ \n \u2028 ende\xff";
  struct Case {
    InvokeOutcome outcome;
    nlohmann::json page_gets;
  } cases[] = {
      {{true, nlohmann::json{{"label", "main"}, {"n", 7}}, {}},
       {{"ok", true}, {"value", {{"label", "main"}, {"n", 7}}}}},
      {{true, Bytes{0, 1, 2, 254, 255}, {}}, {{"ok", true}, {"bytes", "AAEC/v8="}}},
      // Bytes that are no UTF-8 reach the page replaced, never as invalid text.
      {{false, nullptr, error}, {{"ok", false}, {"error", "refused: \"x\" \\ \n \u2028 ende\uFFFD"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nlohmann::json::parse(invoke_answer_text(c.outcome)), c.page_gets);
  }
}

// A long text goes after the JSON as it is, bytes for bytes (NULs, quotes
// and text that is not ASCII included): nothing escapes it on the way, and the
// JSON the page parses holds null in its place. Every other answer is the
// JSON text alone, which never starts with the marker.
TEST(InvokeAnswer, ALongTextFollowsTheJsonUnescaped) {
  const std::string long_text = std::string("{\"hosts\":\"é 漢字 🙂\\\" \u2028\0\nend", 31) + std::string(1 << 20, 'x');
  const std::string json = R"({"not_modified":false,"data":null,"etag":"\"7\""})";
  InvokeOutcome outcome{true, JsonText{json, lib::TextBeside{"data", long_text}}, {}};
  const PageAnswer whole = page_answer(outcome, 7);
  EXPECT_EQ(whole.text, "\x01" "data\n" R"({"ok":true,"value":)" + json + "}\n" + long_text);
  EXPECT_FALSE(whole.rest);
  for (const InvokeOutcome& alone : {InvokeOutcome{true, JsonText{"null"}, {}}, InvokeOutcome{false, nullptr, "refused"},
                                     InvokeOutcome{true, nlohmann::json{{"data", nullptr}}, {}},
                                     InvokeOutcome{true, Bytes{1}, {}}}) {
    const PageAnswer answer = page_answer(alone, 7);
    EXPECT_EQ(answer.text, invoke_answer_text(alone));
    EXPECT_FALSE(answer.rest);
  }
}

// A text of more than one piece: its first piece follows the JSON, which
// says how many more are held under the answer's id; the rest is kept whole
// from where the first piece ends.
TEST(InvokeAnswer, ALongTextOfSeveralPiecesSendsItsFirstAndHoldsTheRest) {
  const std::string long_text = std::string(kPieceBytes - 1, 'x') + "é" + std::string(kPieceBytes + 5, 'y');
  const std::string json = R"({"not_modified":false,"data":null,"etag":null})";
  const PageAnswer answer = page_answer({true, JsonText{json, lib::TextBeside{"data", long_text}}, {}}, 42);
  const std::string head = "\x01" "data\n" R"({"ok":true,"value":)" + json + R"(,"more":{"id":42,"pieces":2}})" "\n";
  // The first piece stops before the two bytes of "é" rather than cut them.
  EXPECT_EQ(answer.text, head + std::string(kPieceBytes - 1, 'x'));
  ASSERT_TRUE(answer.rest);
  EXPECT_EQ(answer.rest->text, long_text);
  EXPECT_EQ(answer.rest->from, kPieceBytes - 1);
}

}  // namespace
}  // namespace shell
