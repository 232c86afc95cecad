/*
 * Pins the exact text that parser actions, escape sequences and number lists take in the log.
 * Helpers build an action, write it to a log line under a capture and return the captured text,
 * which is compared as a whole string. The action form shows numbers in decimal or hex depending
 * on the field, while the stream forms give a shorter line for a sequence. Empty lists, invalid
 * code points and very long lists are covered as edge cases.
 */
#include "parser/action_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmt/slice.h"
#include "osc/command.h"
#include "stream/stream.h"
#include "support/log_capture.h"

namespace {

using tvt::Parser;
using Tag = Parser::Action::Tag;

template <typename Write>
std::string logged(Write write) {
  // The capture must exist before the line is written, and the inner block ends the line's
  // lifetime before the text is read, so output from its destructor is included.
  tvt::testing::LogCapture logs;
  {
    tvt::log::Line line(tvt::log::Level::Warning, "parser");
    write(line);
  }
  return logs.joined();
}

std::string formatted(const Parser::Action& action) {
  return logged([&](tvt::log::Line& line) { tvt::formatAction(line, action); });
}

Parser::Action withByte(Tag tag, uint8_t byte) {
  Parser::Action a = Parser::Action::ofTag(tag);
  // The payload member has to match the tag; for tags without a byte the argument is ignored.
  if (tag == Tag::execute) a.execute = byte;
  if (tag == Tag::dcs_put) a.dcs_put = byte;
  if (tag == Tag::apc_put) a.apc_put = byte;
  return a;
}

Parser::Action printOf(uint32_t cp) {
  Parser::Action a = Parser::Action::ofTag(Tag::print);
  a.print = cp;
  return a;
}

TEST(ActionFormat, ScalarPayloads) {
  struct Row {
    Parser::Action action;
    std::string text;
  };
  // A code point prints as a character and as unpadded hex. 0xD800 is a surrogate with no valid
  // UTF-8 form, so the replacement character stands in for it while the number remains U+D800.
  // Bytes are unpadded lowercase hex, so 0 gives 0x0.
  const Row rows[] = {
      {printOf('a'), "terminal.Parser.Action{ .print = 'a' (U+61) }"},
      {printOf(0x1F600), "terminal.Parser.Action{ .print = '\xf0\x9f\x98\x80' (U+1F600) }"},
      {printOf(0xD800), "terminal.Parser.Action{ .print = '\xef\xbf\xbd' (U+D800) }"},
      {withByte(Tag::execute, 0), "terminal.Parser.Action{ .execute = 0x0 }"},
      {withByte(Tag::execute, 27), "terminal.Parser.Action{ .execute = 0x1b }"},
      {withByte(Tag::dcs_put, 0xAB), "terminal.Parser.Action{ .dcs_put = 0xab }"},
      {withByte(Tag::apc_put, 0x47), "terminal.Parser.Action{ .apc_put = 0x47 }"},
      {Parser::Action::ofTag(Tag::dcs_unhook), "terminal.Parser.Action{ .dcs_unhook = void }"},
      {Parser::Action::ofTag(Tag::apc_start), "terminal.Parser.Action{ .apc_start = void }"},
      {Parser::Action::ofTag(Tag::apc_end), "terminal.Parser.Action{ .apc_end = void }"},
  };
  for (const Row& r : rows) EXPECT_EQ(formatted(r.action), r.text);
}

TEST(ActionFormat, CsiDispatch) {
  const uint16_t params[] = {1, 2};
  Parser::Action a = Parser::Action::ofTag(Tag::csi_dispatch);
  // Mask bit 0 belongs to the first parameter. The final byte is printed as a number, so 'H'
  // appears as 72, and an empty list keeps both inner spaces.
  a.csi_dispatch = Parser::Csi{{}, params, Parser::SeparatorSet{1}, 'H'};
  EXPECT_EQ(formatted(a),
            "terminal.Parser.Action{ .csi_dispatch = .{ .intermediates = {  }, .params = { 1, 2 }, "
            ".params_sep = .{ .mask = 1 }, .final = 72 } }");
}

TEST(ActionFormat, CsiMaskInDecimal) {
  const uint16_t params[] = {4, 3, 2};
  const uint8_t intermediates[] = {'?', '$'};
  Parser::Action a = Parser::Action::ofTag(Tag::csi_dispatch);
  // Mask 5 is binary 101, bits for the first and third parameters. The intermediates '?' and '$'
  // come out as 63 and 36.
  a.csi_dispatch = Parser::Csi{intermediates, params, Parser::SeparatorSet{5}, 'p'};
  EXPECT_EQ(formatted(a),
            "terminal.Parser.Action{ .csi_dispatch = .{ .intermediates = { 63, 36 }, "
            ".params = { 4, 3, 2 }, .params_sep = .{ .mask = 5 }, .final = 112 } }");
}

TEST(ActionFormat, EscAndDcs) {
  const uint8_t intermediates[] = {'('};
  Parser::Action esc = Parser::Action::ofTag(Tag::esc_dispatch);
  esc.esc_dispatch = Parser::Esc{intermediates, 'B'};
  EXPECT_EQ(formatted(esc),
            "terminal.Parser.Action{ .esc_dispatch = .{ .intermediates = { 40 }, .final = 66 } }");

  const uint16_t params[] = {0};
  Parser::Action dcs = Parser::Action::ofTag(Tag::dcs_hook);
  dcs.dcs_hook = Parser::Dcs{{}, params, 'q'};
  EXPECT_EQ(formatted(dcs),
            "terminal.Parser.Action{ .dcs_hook = .{ .intermediates = {  }, .params = { 0 }, "
            ".final = 113 } }");
}

TEST(ActionFormat, OscDispatchUsesTheCommandForm) {
  tvt::osc::Command command;
  command.payload = tvt::osc::ChangeWindowTitle{"hi"};
  Parser::Action a = Parser::Action::ofTag(Tag::osc_dispatch);
  // The action stores a pointer, so the command must outlive the formatting. The title's bytes are
  // listed as numbers: "hi" becomes 104, 105.
  a.osc_dispatch = &command;
  EXPECT_EQ(formatted(a),
            "terminal.Parser.Action{ .osc_dispatch = .{ .change_window_title = { 104, 105 } } }");
}

TEST(StreamFormat, EscForms) {
  const uint8_t paren[] = {'('};
  EXPECT_EQ(logged([&](auto& l) { tvt::Stream::formatEsc(l, {paren, 'B'}); }), "ESC ( B");
  // The intermediates are empty but the spaces on both sides of them remain, hence two spaces
  // before the 7.
  EXPECT_EQ(logged([&](auto& l) { tvt::Stream::formatEsc(l, {{}, '7'}); }), "ESC  7");
}

TEST(StreamFormat, CsiForms) {
  const uint8_t question[] = {'?'};
  const uint16_t mode[] = {1049};
  const uint16_t pos[] = {1, 2};
  EXPECT_EQ(logged([&](auto& l) {
              tvt::Stream::formatCsi(l, {question, mode, {}, 'h'});
            }),
            "ESC [ ? { 1049 } h");
  // The separator mask has no place in this form: the parameters are joined with commas even
  // though bit 0 marks a colon.
  EXPECT_EQ(logged([&](auto& l) {
              tvt::Stream::formatCsi(l, {{}, pos, tvt::Parser::SeparatorSet{1}, 'H'});
            }),
            "ESC [  { 1, 2 } H");
  EXPECT_EQ(logged([&](auto& l) { tvt::Stream::formatCsi(l, {{}, {}, {}, 'm'}); }),
            "ESC [  {  } m");
}

TEST(NumberList, Forms) {
  // C++ has no zero-length arrays, so an array of one element is passed with length 0.
  const uint8_t none[1] = {};
  const uint8_t some[] = {104, 105};
  EXPECT_EQ(logged([&](auto& l) { tvt::fmt::formatSliceU8(l, {none, 0}); }), "{  }");
  EXPECT_EQ(logged([&](auto& l) { tvt::fmt::formatSliceU8(l, some); }), "{ 104, 105 }");
}

TEST(ActionFormat, LongListsCrossTheMessagePieceBoundary) {
  // Twenty-four five-digit numbers with 23 separators make 120 + 46 = 166 characters for the list
  // alone, and none may be lost or split wrongly.
  std::vector<uint16_t> params(24, 65535);
  Parser::Action a = Parser::Action::ofTag(Tag::csi_dispatch);
  a.csi_dispatch = Parser::Csi{{}, params, {}, 'm'};
  std::string expected = "terminal.Parser.Action{ .csi_dispatch = .{ .intermediates = {  }, .params = { ";
  for (int i = 0; i < 24; ++i) expected += i ? ", 65535" : "65535";
  expected += " }, .params_sep = .{ .mask = 0 }, .final = 109 } }";
  EXPECT_EQ(formatted(a), expected);
}

}  // namespace
