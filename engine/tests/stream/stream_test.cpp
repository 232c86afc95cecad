/*
 * Checks the whole path from fed bytes to handler calls and log lines. Each case feeds a fresh
 * stream and compares the events the recording handler lists, where neighbouring printed
 * characters appear as one print entry. A table covers single-call inputs; the tests after it
 * cover state that must survive between calls, sequences that straddle the stream's internal
 * chunks, and the exact log text. A log capture has to exist before the feed whose messages it
 * checks.
 */
#include "stream/stream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "support/log_capture.h"
#include "support/recording_handler.h"

namespace {

using Events = std::vector<std::string>;

std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Each list element is one feed call on the same stream, so parser and decoder state carry over
// from one to the next.
Events feedAll(std::initializer_list<std::string_view> calls) {
  tvt::Stream stream;
  tvt::testing::RecordingHandler handler;
  for (std::string_view call : calls) stream.feed(handler, bytesOf(call));
  return handler.events();
}

Events feedOne(std::string_view bytes) { return feedAll({bytes}); }

// Builds an ascending list: 3 gives "1;2;3".
std::string params(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += (i == 1 ? "" : ";") + std::to_string(i);
  return s;
}

struct Case {
  const char* name;
  std::string input;
  Events expected;
};

class StreamCases : public ::testing::TestWithParam<Case> {};

TEST_P(StreamCases, DispatchesExpectedEvents) {
  tvt::testing::LogCapture logs;
  EXPECT_EQ(feedOne(GetParam().input), GetParam().expected) << GetParam().name;
}

// A CSI event reads intermediates, parameters, final: ESC [ ? 1 $ p gives csi:?$|1|p. An empty
// parameter before a separator counts as 0, but a trailing one vanishes, so ;5 gives 0;5 and 5;
// gives 5. C1 bytes act as controls only inside a sequence, hence the ESC in front of them; in
// plain text they are invalid UTF-8. ESC also ends a string, so its closing backslash appears as
// an event of its own. Literals are split after a hex escape wherever the next character would be
// read as another hex digit.
const Case kCases[] = {
    {"text around SGR", "A\x1b[1mB", {"print:A", "csi:|1|m", "print:B"}},
    {"two params", "\x1b[1;2H", {"csi:|1;2|H"}},
    {"trailing separator", "\x1b[1;2;H", {"csi:|1;2|H"}},
    {"empty first param", "\x1b[;5H", {"csi:|0;5|H"}},
    {"empty last param", "\x1b[5;H", {"csi:|5|H"}},
    {"no params", "\x1b[H", {"csi:||H"}},
    {"colon groups for SGR", "\x1b[38:2:1:2:3m", {"csi:|38:2:1:2:3|m"}},
    {"colon outside SGR", "\x1b[38:2:1:2:3H", {}},
    {"leading colon", "\x1b[:1m", {}},
    {"saturation", "\x1b[99999m", {"csi:|65535|m"}},
    {"private marker", "\x1b[?25h", {"csi:?|25|h"}},
    {"marker and intermediate", "\x1b[?1$p", {"csi:?$|1|p"}},
    {"five intermediates keep four", "\x1b[?1!!!!p", {"csi:?!!!|1|p"}},
    {"24 params dispatch", "\x1b[" + params(24) + "m", {"csi:|" + params(24) + "|m"}},
    {"25 params dropped", "\x1b[" + params(25) + "m", {}},
    {"ESC abandons CSI", "\x1b[1\x1b[2J", {"csi:|2|J"}},
    {"CAN in csi_param", "\x1b[1\x18" "A", {"print:A"}},
    {"SUB in csi_param", "\x1b[1\x1a" "A", {"print:A"}},
    {"CAN in csi_entry executes", "\x1b[\x18" "A", {"print:A"}},
    {"CR inside CSI", "\x1b[1\r;2H", {"exec:0d", "csi:|1;2|H"}},
    {"BS in csi_entry", "\x1b[\b2J", {"exec:08", "csi:|2|J"}},
    {"tilde final is unimplemented", "\x1b[2~", {}},
    {"ESC sequence", "\x1b(B", {"esc:(|B"}},
    {"ESC without intermediates", "\x1b" "7", {"esc:|7"}},
    {"ESC ESC keeps escape", "\x1b\x1b" "7", {"esc:|7"}},
    {"C0 in escape executes", "\x1b\r7", {"exec:0d", "esc:|7"}},
    {"DEL in escape ignored", "\x1b\x7f" "7", {"esc:|7"}},
    {"DCS dropped", "\x1bP1;2qabc\x1b\\", {"esc:|\\"}},
    {"DCS with C1 ST", "\x1bPqabc\x9c" "A", {"print:A"}},
    {"APC to handler", "\x1b_Ga=1\x1b\\", {"apc_start", "apc:Ga=1", "apc_end", "esc:|\\"}},
    {"APC keeps BEL and DEL", "\x1b_G\x07\x7f\x1b\\",
     {"apc_start", "apc:G\x07\x7f", "apc_end", "esc:|\\"}},
    {"APC drops high bytes", "\x1b_G\xa0\xff" "a\x1b\\", {"apc_start", "apc:Ga", "apc_end", "esc:|\\"}},
    {"APC ended by CAN", "\x1b_Gx\x18" "A", {"apc_start", "apc:Gx", "apc_end", "print:A"}},
    {"C1 APC", "\x1b[\x9fGx\x9c", {"apc_start", "apc:Gx", "apc_end"}},
    {"SOS ignored", "\x1bXGa=1\x1b\\", {"esc:|\\"}},
    {"PM ignored", "\x1b^Ga=1\x1b\\", {"esc:|\\"}},
    {"C1 SOS ignored", "\x1b[\x98Ga\x9c" "A", {"print:A"}},
    {"C1 CSI", "\x1b(\x9b" "2J", {"csi:|2|J"}},
    {"C1 IND as ESC D", "\x1b[\x84", {"esc:|D"}},
    {"C1 SS2 as ESC N", "\x1b[1\x8e", {"esc:|N"}},
    {"C1 ST ends CSI", "\x1b[\x9c" "A", {"print:A"}},
    {"C1 byte in text is invalid UTF-8", "\x9b" "2J", {"print:\xef\xbf\xbd" "2J"}},
    {"C1 CSI inside CSI", "\x1b[1\x9b" "2J", {"csi:|2|J"}},
    {"C1 CSI inside APC", "\x1b_G\x9b" "2J", {"apc_start", "apc:G", "apc_end", "csi:|2|J"}},
    {"C1 CSI inside DCS", "\x1bPq\x9b" "2J", {"csi:|2|J"}},
    {"SO and SI execute", "\x0e" "a\x0f", {"exec:0e", "print:a", "exec:0f"}},
    {"CAN in text is not printed", "a\x18" "b", {"print:ab"}},
    {"DEL in text is not printed", "a\x7f" "b", {"print:ab"}},
    {"C0 above 0x0F not printed", "a\x10\x1f" "b", {"print:ab"}},
    {"ENQ executes", "\x05", {"exec:05"}},
    {"euro", "\xe2\x82\xac", {"print:\xe2\x82\xac"}},
    {"cut sequence then ASCII", "\xe2\x82" "A", {"print:\xef\xbf\xbd" "A"}},
    {"lone continuation", "\x80", {"print:\xef\xbf\xbd"}},
    {"overlong NUL", "\xc0\x80", {"print:\xef\xbf\xbd\xef\xbf\xbd"}},
    {"surrogate", "\xed\xa0\x80", {"print:\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}},
    {"above U+10FFFF", "\xf4\x90\x80\x80", {"print:\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}},
    {"largest code point", "\xf4\x8f\xbf\xbf", {"print:\xf4\x8f\xbf\xbf"}},
    {"cut sequence before ESC", "\xf0\x9f\x98\x1b[m", {"print:\xef\xbf\xbd", "csi:||m"}},
    {"C1 code point prints", "\xc2\x9b", {"print:\xc2\x9b"}},
    {"OSC ended by BEL", "\x1b]0;title\x07", {"osc:1:title"}},
    {"OSC ended by ST", "\x1b]0;title\x1b\\", {"osc:1:title", "esc:|\\"}},
    {"OSC ended by CAN", "\x1b]0;title\x18" "A", {"osc:1:title", "print:A"}},
    {"OSC ended by SUB", "\x1b]0;title\x1a" "A", {"osc:1:title", "print:A"}},
    {"C1 bytes are OSC content", "\x1b]0;a\x9c\x9b\x9d" "b\x07", {"osc:1:a\x9c\x9b\x9d" "b"}},
    {"C0 in OSC ignored", "\x1b]0;a\r\nb\x07", {"osc:1:ab"}},
    {"C1 OSC", "\x1b[\x9d" "0;x\x07", {"osc:1:x"}},
    {"OSC after text", "ab\x1b]2;t\x07" "cd", {"print:ab", "osc:1:t", "print:cd"}},
    {"unknown OSC number", "\x1b]3;x\x07", {}},
    {"OSC title with UTF-8", "\x1b]0;\xe2\x82\xac\x07", {"osc:1:\xe2\x82\xac"}},
};

// gtest accepts only letters, digits and underscores in these names, so "ESC abandons CSI" becomes
// ESC_abandons_CSI. Names must still differ after the replacement, since gtest rejects duplicates.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, StreamCases, ::testing::ValuesIn(kCases), caseName);

TEST(Stream, EuroSplitOverThreeCallsPrintsOnce) {
  EXPECT_EQ(feedAll({"\xe2", "\x82", "\xac"}), Events{"print:\xe2\x82\xac"});
}

TEST(Stream, EmojiCompletedByNextCall) {
  tvt::Stream stream;
  tvt::testing::RecordingHandler handler;
  stream.feed(handler, bytesOf("\xf0\x9f\x98"));
  // Three of four bytes can still become a character, so they are held back instead of being
  // replaced at the end of the call.
  EXPECT_TRUE(handler.events().empty());
  EXPECT_TRUE(stream.utf8().pending());
  stream.feed(handler, bytesOf("\x80"));
  EXPECT_EQ(handler.events(), Events{"print:\xf0\x9f\x98\x80"});
}

// The ESC that breaks the held bytes is not swallowed: E2 82 becomes one U+FFFD and the ESC opens
// the CSI sequence.
TEST(Stream, PendingSequenceBrokenByEscStartsSequence) {
  EXPECT_EQ(feedAll({"\xe2\x82", "\x1b[2J"}), (Events{"print:\xef\xbf\xbd", "csi:|2|J"}));
}

// The second E2 ends the first sequence and is then read again as a lead, so the euro sign still
// arrives.
TEST(Stream, PendingSequenceBrokenByNewLead) {
  EXPECT_EQ(feedAll({"\xe2", "\xe2\x82\xac"}), Events{"print:\xef\xbf\xbd\xe2\x82\xac"});
}

TEST(Stream, EscapeSequenceSplitOverCallsActsOnceWhenComplete) {
  tvt::Stream stream;
  tvt::testing::RecordingHandler handler;
  stream.feed(handler, bytesOf("\x1b"));
  // The parser stays in the escape state between calls, which is what lets the next call continue
  // the sequence.
  EXPECT_EQ(stream.parser().state(), tvt::Parser::State::escape);
  EXPECT_TRUE(handler.events().empty());
  stream.feed(handler, bytesOf("[2"));
  EXPECT_TRUE(handler.events().empty());
  stream.feed(handler, bytesOf("J"));
  EXPECT_EQ(handler.events(), Events{"csi:|2|J"});
}

TEST(Stream, ChunkBoundaryInsideSequenceIsLikeCallBoundary) {
  // The fill leaves one byte of room, so E2 ends the first chunk and 82 AC open the second.
  std::string input(tvt::Stream::kChunkSize - 1, 'a');
  input += "\xe2\x82\xac";
  EXPECT_EQ(feedOne(input), Events{"print:" + input});
  // Here the four-byte character is cut in the middle: F0 9F before the boundary, 98 80 after it.
  std::string late(tvt::Stream::kChunkSize - 2, 'a');
  late += "\xf0\x9f\x98\x80" "b";
  EXPECT_EQ(feedOne(late), Events{"print:" + late});
}

TEST(Stream, ChunkBoundaryInsideEscapeSequence) {
  // ESC [ takes the last two bytes of the chunk, so the parameters begin in the next one.
  std::string input(tvt::Stream::kChunkSize - 2, 'a');
  input += "\x1b[1;2H";
  EXPECT_EQ(feedOne(input), (Events{"print:" + std::string(tvt::Stream::kChunkSize - 2, 'a'),
                                    "csi:|1;2|H"}));
}

TEST(Stream, LongStringBodiesArriveWhole) {
  // The body is longer than one chunk, yet it must show up as one unbroken string between a single
  // start and end.
  const std::string payload(5000, 'A');
  EXPECT_EQ(feedOne("\x1b_G" + payload + "\x1b\\"),
            (Events{"apc_start", "apc:G" + payload, "apc_end", "esc:|\\"}));
  const std::string title(1000, 't');
  EXPECT_EQ(feedOne("\x1b]2;" + title + "\x07"), Events{"osc:1:" + title});
}

TEST(Stream, ColonOutsideSgrWarnsWithActionForm) {
  tvt::testing::LogCapture logs;
  feedOne("\x1b[1:2H");
  ASSERT_EQ(logs.pieces().size(), 1u);
  EXPECT_EQ(logs.pieces()[0].scope, "parser");
  EXPECT_EQ(logs.pieces()[0].level, 1u);
  // The mask has bit 0 set for the colon after the first parameter, and 72 is the code of 'H'. The
  // wording is compared exactly, so a change to the message or its number format fails here.
  EXPECT_EQ(logs.joined(),
            "CSI colon or mixed separators only allowed for 'm' command, got: "
            "terminal.Parser.Action{ .csi_dispatch = .{ .intermediates = {  }, .params = { 1, 2 }, "
            ".params_sep = .{ .mask = 1 }, .final = 72 } }");
}

// Unlike a misplaced colon, one parameter too many drops the sequence without a message.
TEST(Stream, TwentyFiveParamsDropSilently) {
  tvt::testing::LogCapture logs;
  EXPECT_TRUE(feedOne("\x1b[" + params(25) + "m").empty());
  EXPECT_TRUE(logs.pieces().empty());
}

TEST(Stream, FifthIntermediateWarnsOnce) {
  tvt::testing::LogCapture logs;
  // The marker counts as an intermediate, so ? and four ! make five; the last is discarded with
  // one message.
  feedOne("\x1b[?1!!!!p");
  EXPECT_EQ(logs.joined(), "invalid intermediates count");
  EXPECT_EQ(logs.pieces().size(), 1u);
}

TEST(Stream, C1ControlLogsItsEscForm) {
  tvt::testing::LogCapture logs;
  // The ESC [ takes the parser out of plain text, where 0x84 would be invalid UTF-8. The ESC form
  // is the byte minus 0x40: 0x84 gives 0x44, 'D'.
  feedOne("\x1b[\x84");
  ASSERT_EQ(logs.pieces().size(), 1u);
  EXPECT_EQ(logs.pieces()[0].level, 2u);
  EXPECT_EQ(logs.joined(), "executing C1 0x84 as ESC D");
}

TEST(Stream, UnimplementedCsiFinalIsLogged) {
  tvt::testing::LogCapture logs;
  // The marker is printed before the braces, which hold the parameters.
  feedOne("\x1b[?2~");
  EXPECT_EQ(logs.joined(), "unimplemented CSI action: ESC [ ? { 2 } ~");
}

TEST(Stream, DcsLeavesNoLogLine) {
  tvt::testing::LogCapture logs;
  feedOne("\x1bP1;2|abc\x1b\\");
  EXPECT_TRUE(logs.pieces().empty());
}

// The three treatments of C0 bytes: 0x00..0x0F go to the handler, 0x10..0x1F
// are dropped silently in csi_param and reported as invalid elsewhere.
struct C0Case {
  std::string input;
  Events events;
  // All log text joined together; empty means that nothing may be logged.
  std::string log;
};

TEST(Stream, C0BytesByState) {
  // The same byte differs by state: 0x11 straight after ESC [ is reported, but after the digit 1
  // it vanishes silently. Inside strings, DCS and OSC swallow both 0x0D and 0x11 without event or
  // message, while APC passes both on as content.
  const C0Case cases[] = {
      {"\x03", {"exec:03"}, ""},
      {"\x11", {}, "invalid C0 character, ignoring: 0x11"},
      {"\x1b[\x11" "1m", {"csi:|1|m"}, "invalid C0 character, ignoring: 0x11"},
      {"\x1b[1\x11" "m", {"csi:|1|m"}, ""},
      {"\x1b[1\x7f" "m", {"csi:|1|m"}, ""},
      {"\x1b[1\x0d" "m", {"exec:0d", "csi:|1|m"}, ""},
      {"\x1b[ \x1f" "q", {"csi: ||q"}, "invalid C0 character, ignoring: 0x1f"},
      {"\x1b(\x11" "1", {"esc:(|1"}, "invalid C0 character, ignoring: 0x11"},
      {"\x1bPq\x0d\x11\x1b\\", {"esc:|\\"}, ""},
      {"\x1b]\x0d\x11\x07", {}, ""},
      {"\x1b_\x0d\x11\x1b\\", {"apc_start", "apc:\x0d\x11", "apc_end", "esc:|\\"}, ""},
  };
  for (const C0Case& c : cases) {
    // A new capture for each row keeps one row's messages out of the next comparison.
    tvt::testing::LogCapture logs;
    EXPECT_EQ(feedOne(c.input), c.events) << c.input;
    EXPECT_EQ(logs.joined(), c.log) << c.input;
  }
}

}  // namespace
