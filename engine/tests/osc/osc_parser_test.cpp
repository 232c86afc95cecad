/*
 * Feeds the OSC parser byte by byte and checks its state, its capture storage and the command that
 * end() returns. Digits move it from state to state, a semicolon after a usable number starts the
 * capture, and an invalid state lasts until reset. Tests that look between bytes use reset and
 * feed; those that need a finished command go through parseOsc, which also ends the sequence. A
 * counting allocator shows which numbers use growable storage, how far it may grow and that reset
 * or destruction returns it.
 */
#include <gtest/gtest.h>

#include <string>

#include "osc/osc_test_support.h"
#include "osc/parser.h"
#include "osc/state.h"
#include "support/log_capture.h"

namespace {

using tvt::osc::Command;
using tvt::osc::CommandTag;
using tvt::osc::Parser;
using tvt::osc::State;
using tvt::osc::Terminator;
using tvt::testing::BudgetAllocator;
using tvt::testing::parseOsc;

// Neither resets nor ends, so the caller must reset first, and a second call continues the same
// sequence.
void feed(Parser& parser, std::string_view bytes) {
  for (char c : bytes) parser.next(static_cast<uint8_t>(c));
}

// Leaves the parser as the last byte left it, so callers can go on to query capturing() or feed
// more; some call it for that effect alone and drop the name.
std::string_view stateAfter(Parser& parser, std::string_view bytes) {
  parser.reset();
  feed(parser, bytes);
  return tvt::osc::stateName(parser.state());
}

// Every digit state is named by the digits that lead to it.
TEST(OscParserNumber, DigitsLeadToTheStateNamedByThem) {
  Parser parser;
  // Mixes complete numbers with mere prefixes: 3, 30 and 300 are states of their own on the way to
  // 3008.
  for (std::string_view number :
       {"0",    "1",   "2",   "3",   "4",   "5",   "6",   "7",    "8",   "9",   "30",  "300",
        "3008", "10",  "11",  "12",  "13",  "14",  "15",  "16",   "17",  "18",  "19",  "21",
        "22",   "52",  "55",  "66",  "77",  "104", "110", "111",  "112", "113", "114", "115",
        "116",  "117", "118", "119", "133", "552", "777", "1337", "5522"}) {
    EXPECT_EQ(stateAfter(parser, number), number);
    EXPECT_FALSE(parser.capturing()) << number;
  }
  parser.reset();
  EXPECT_EQ(tvt::osc::stateName(parser.state()), "start");
}

TEST(OscParserNumber, SemicolonStartsCaptureOnlyAfterAnOscNumber) {
  Parser parser;
  for (std::string_view number :
       {"0",   "1",   "2",   "4",   "5",   "7",   "8",   "9",   "10",  "11",   "12",   "13",  "14",
        "15",  "16",  "17",  "18",  "19",  "21",  "22",  "52",  "66",  "104",  "110",  "111", "112",
        "113", "114", "115", "116", "117", "118", "119", "133", "777", "1337", "3008", "5522"}) {
    // The semicolon starts the capture without changing the state: after "52;" the state is still
    // named 52, which is how the number is remembered while the payload arrives.
    stateAfter(parser, std::string(number) + ";");
    EXPECT_TRUE(parser.capturing()) << number;
    EXPECT_EQ(tvt::osc::stateName(parser.state()), number);
  }
  // These prefixes are valid digit states but not numbers that take a payload, so the semicolon
  // that is accepted after 3008 is rejected after 300.
  for (std::string_view prefix : {";", "3;", "6;", "30;", "300;", "55;", "552;", "77;"}) {
    EXPECT_EQ(stateAfter(parser, prefix), "invalid") << prefix;
    EXPECT_FALSE(parser.capturing()) << prefix;
  }
}

TEST(OscParserNumber, UnknownNumbersAndNonDigitsAreInvalid) {
  Parser parser;
  // Covers several ways to go wrong: a letter after a number, a digit that continues no known
  // number (1337 is known, 1338 is not), a second zero, and a space before or after the digits.
  for (std::string_view bytes : {"11x", "4a;", "0a;", "20", "23", "105", "120", "1338", "3009",
                                 "5523", "7777", "00", "a", " 0;", "1 ;"}) {
    EXPECT_EQ(stateAfter(parser, bytes), "invalid") << bytes;
  }
}

TEST(OscParserNumber, InvalidAbsorbsEveryLaterByte) {
  Parser parser;
  stateAfter(parser, "11x");
  // Taken alone after a reset, "0;abc" would be a valid title; here it must not revive the parser.
  feed(parser, ";0;abc");
  EXPECT_EQ(parser.state(), State::invalid);
  EXPECT_FALSE(parser.capturing());
  EXPECT_EQ(parser.end(0x07), nullptr);
}

TEST(OscParserEnd, TitleEndedByBel) {
  Parser parser;
  Command* command = parseOsc(parser, "0;abc");
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->tag(), CommandTag::change_window_title);
  EXPECT_EQ(command->get<tvt::osc::ChangeWindowTitle>()->title, "abc");
}

// Three outcomes for a number with no semicolon: 1 needs a payload and turns invalid, 104 is a
// whole command by itself, and 30 is only a prefix, which yields nothing but keeps its state.
TEST(OscParserEnd, NumberWithoutPayload) {
  Parser parser;
  EXPECT_EQ(parseOsc(parser, "1"), nullptr);
  EXPECT_EQ(parser.state(), State::invalid);

  Command* command = parseOsc(parser, "104");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->tag(), CommandTag::color_operation);

  EXPECT_EQ(parseOsc(parser, "30"), nullptr);
  EXPECT_EQ(parser.state(), State::n30);
}

TEST(OscParserEnd, PrefixesAndEmptyStringsYieldNothingAndStay) {
  Parser parser;
  // The empty string ends in the start state, which must not count as invalid either.
  for (std::string_view bytes : {"", "3", "6", "30", "300", "55", "552", "77"}) {
    EXPECT_EQ(parseOsc(parser, bytes), nullptr) << bytes;
    EXPECT_NE(parser.state(), State::invalid) << bytes;
  }
}

TEST(OscParserEnd, TerminatorRecorded) {
  struct Case {
    std::optional<uint8_t> byte;
    Terminator expected;
  };
  Parser parser;
  // Of these endings only 0x07 is recorded as bel; a missing byte and the other three become st.
  // OSC 5522 serves here because its command keeps the terminator.
  for (const Case& c :
       {Case{std::nullopt, Terminator::st}, Case{0x1B, Terminator::st}, Case{0x18, Terminator::st},
        Case{0x9C, Terminator::st}, Case{0x07, Terminator::bel}}) {
    Command* command = parseOsc(parser, "5522;type=read", c.byte);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->get<tvt::osc::KittyClipboardProtocol>()->terminator, c.expected);
  }
}

TEST(OscParserCapture, FixedCaptureHolds2048BytesButNotTheirNul) {
  Parser parser;
  const std::string title(2048, 't');
  parser.reset();
  // The 2048 payload bytes just fit, so the state is still good. Only end() fails, because it
  // needs one more byte for the closing NUL.
  feed(parser, "2;" + title);
  EXPECT_EQ(parser.state(), State::n2);
  EXPECT_EQ(parser.end(0x07), nullptr);
  EXPECT_EQ(parser.state(), State::invalid);

  parser.reset();
  // Byte 2049 is refused as it arrives, without waiting for end().
  feed(parser, "2;" + title + "x");
  EXPECT_EQ(parser.state(), State::invalid);

  // Dropping one character leaves 2047, which with the NUL fills the 2048 bytes exactly.
  Command* command = parseOsc(parser, "2;" + title.substr(1));
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->get<tvt::osc::ChangeWindowTitle>()->title.size(), 2047u);
}

TEST(OscParserCapture, GrowableCaptureTakesLargeClipboardData) {
  BudgetAllocator counting;
  Parser parser(counting.get());
  const std::string data(100000, 'A');
  Command* command = parseOsc(parser, "52;c;" + data);
  ASSERT_NE(command, nullptr);
  const auto* clipboard = command->get<tvt::osc::ClipboardContents>();
  ASSERT_NE(clipboard, nullptr);
  EXPECT_EQ(clipboard->data, data);
  // Reads one past the view on purpose: the NUL lies in the capture behind the data but is not
  // part of its size.
  EXPECT_EQ(clipboard->data.data()[clipboard->data.size()], '\0');
  // The command's data view must not be used after this, since the reset frees the capture behind
  // it.
  parser.reset();
  EXPECT_EQ(counting.outstanding(), 0u);
}

TEST(OscParserCapture, GrowableNumbersUseTheAllocatorOthersDoNot) {
  BudgetAllocator counting;
  Parser parser(counting.get());
  // Nothing follows the semicolon, so the memory counted here was taken when the capture started
  // and not when payload arrived.
  for (std::string_view bytes : {"52;", "66;", "5522;"}) {
    parser.reset();
    feed(parser, bytes);
    EXPECT_GT(counting.outstanding(), 0u) << bytes;
  }
  // The first reset in this loop also returns what "5522;" left outstanding; without it the zero
  // would not hold.
  for (std::string_view bytes : {"0;", "4;", "21;", "1337;"}) {
    parser.reset();
    feed(parser, bytes);
    EXPECT_EQ(counting.outstanding(), 0u) << bytes;
  }
}

TEST(OscParserCapture, WithoutAllocatorGrowableNumbersWarnAndUseTheFixedCapture) {
  tvt::testing::LogCapture log;
  Parser parser;
  Command* command = parseOsc(parser, "52;c;aGk=");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->get<tvt::osc::ClipboardContents>()->data, "aGk=");
  // Counted before the OSC 5522 part below, which again runs without an allocator.
  ASSERT_EQ(log.pieces().size(), 1u);
  EXPECT_EQ(log.pieces()[0].level, 1u);
  EXPECT_EQ(log.pieces()[0].scope, "osc");
  EXPECT_EQ(log.pieces()[0].message,
            "An allocator is required to process OSC 52 but none was provided.");

  parser.reset();
  feed(parser, "5522;" + std::string(2049, 'x'));
  EXPECT_EQ(parser.state(), State::invalid);
}

TEST(OscParserCapture, FailedGrowableAllocationFallsBackToFixed) {
  BudgetAllocator counting;
  // Must come before the bytes are fed, because the allocation is attempted at the semicolon.
  counting.failAll();
  Parser parser(counting.get());
  Command* command = parseOsc(parser, "52;;aGk=");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->get<tvt::osc::ClipboardContents>()->data, "aGk=");

  parser.reset();
  // The payload is "c;" plus 2047 bytes, 2049 in all and one more than the fixed capture holds.
  feed(parser, "52;c;" + std::string(2047, 'x'));
  EXPECT_EQ(parser.state(), State::invalid);
}

TEST(OscParserCapture, GrowthOutOfMemoryDropsTheCommand) {
  BudgetAllocator counting;
  Parser parser(counting.get());
  parser.reset();
  // Set after reset and before feeding, so the single grant goes to the capture's first block.
  // Growing then fails on every path: this allocator cannot resize upwards or remap, and a second
  // allocation is refused. Unlike a failed first allocation, this does not fall back to the fixed
  // capture.
  counting.allow(1);  // the first 2048 bytes, nothing more
  feed(parser, "52;c;" + std::string(5000, 'x'));
  EXPECT_EQ(parser.state(), State::invalid);
  EXPECT_EQ(parser.end(0x07), nullptr);
  parser.reset();
  EXPECT_EQ(counting.outstanding(), 0u);
}

TEST(OscParserCapture, TextSizingCaptureIsCappedAboveItsTextLimit) {
  BudgetAllocator counting;
  Parser parser(counting.get());
  parser.reset();
  // The first semicolon ends the number and the second is payload, so 1 + 6143 = 6144 bytes are
  // captured. That is the cap, and the next byte invalidates the command.
  feed(parser, "66;;" + std::string(6143, 'x'));
  EXPECT_EQ(parser.state(), State::n66);
  // Growth must stop at the cap itself; doubling from 2048 would otherwise reach 8192.
  EXPECT_LE(counting.outstanding(), 6144u);
  parser.next('x');
  EXPECT_EQ(parser.state(), State::invalid);
  parser.reset();
  EXPECT_EQ(counting.outstanding(), 0u);
}

TEST(OscParserCapture, ClipboardCaptureIsCappedAtTheApcLimit) {
  // Equals 65 * 1024 * 1024 bytes. They are fed one at a time, which avoids building a second
  // string of that size.
  constexpr size_t kCap = 68'157'440;
  BudgetAllocator counting;
  Parser parser(counting.get());
  parser.reset();
  feed(parser, "52;");
  for (size_t i = 0; i < kCap; ++i) parser.next('A');
  EXPECT_EQ(parser.state(), State::n52);
  EXPECT_LE(counting.outstanding(), kCap);
  // No room left for the NUL either, so the full capture yields nothing.
  EXPECT_EQ(parser.end(0x07), nullptr);
  parser.reset();
  feed(parser, "52;");
  // The <= feeds one byte more than the cap.
  for (size_t i = 0; i <= kCap; ++i) parser.next('A');
  EXPECT_EQ(parser.state(), State::invalid);
  parser.reset();
  EXPECT_EQ(counting.outstanding(), 0u);
}

TEST(OscParserReset, FreesColourListsAndCaptureAndClearsTheCommand) {
  BudgetAllocator counting;
  Parser parser(counting.get());
  std::string many = "4";
  // Builds "4;0;?;1;?" and so on up to index 39, forty queries in all. OSC 4 captures without the
  // allocator, so the bytes outstanding after parsing belong to the request list.
  for (int i = 0; i < 40; ++i) many += ";" + std::to_string(i) + ";?";
  ASSERT_NE(parseOsc(parser, many), nullptr);
  EXPECT_GT(counting.outstanding(), 0u);
  parser.reset();
  EXPECT_EQ(counting.outstanding(), 0u);
  EXPECT_EQ(parser.command().tag(), CommandTag::invalid);
  EXPECT_EQ(parser.state(), State::start);

  ASSERT_NE(parseOsc(parser, "21;1=red;2=?;foreground=#fff"), nullptr);
  EXPECT_GT(counting.outstanding(), 0u);
  parser.reset();
  EXPECT_EQ(counting.outstanding(), 0u);
}

TEST(OscParserReset, DestructionReleasesEverything) {
  BudgetAllocator counting;
  {
    Parser parser(counting.get());
    parser.reset();
    feed(parser, "52;c;" + std::string(10000, 'x'));
  }
  EXPECT_EQ(counting.outstanding(), 0u);
  {
    Parser parser(counting.get());
    ASSERT_NE(parseOsc(parser, "21;1=red"), nullptr);
  }
  EXPECT_EQ(counting.outstanding(), 0u);
}

}  // namespace
