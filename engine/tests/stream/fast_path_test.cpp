// The byte feed's fast paths through escape and CSI parameters must dispatch
// exactly what stepping the parser's table byte by byte dispatches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "stream/stream.h"
#include "support/recording_handler.h"

namespace {

using tvt::Parser;

std::vector<std::string> viaTable(const std::string& input) {
  tvt::testing::RecordingHandler handler;
  Parser parser;
  for (char c : input) {
    parser.step(static_cast<uint8_t>(c), [&](int, const Parser::Action& action) {
      switch (action.tag) {
        case Parser::Action::Tag::print: return handler.print(action.print);
        case Parser::Action::Tag::execute: return handler.execute(action.execute);
        case Parser::Action::Tag::csi_dispatch: return handler.csiDispatch(action.csi_dispatch);
        case Parser::Action::Tag::esc_dispatch: return handler.escDispatch(action.esc_dispatch);
        default: FAIL() << "unexpected action " << static_cast<int>(action.tag);
      }
    });
  }
  return handler.events();
}

std::vector<std::string> viaStream(const std::string& input) {
  tvt::testing::RecordingHandler handler;
  tvt::Stream stream;
  stream.feed(handler, std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  return handler.events();
}

// Mixed sequences, and long parameter runs that pass the 24-parameter
// bound and saturate values at 65535.
TEST(StreamFastPath, DispatchesWhatTheTableDispatches) {
  struct Inputs {
    std::string prefix;
    std::string alphabet;
    size_t max_len;
  };
  const Inputs cases[] = {
      {"", "\x1b\x1b[[[0123456789;;::mmH?> !ax\n", 40},
      {"\x1b[", "\x1b[0123456789999999;;;;;;;;;;:m", 160},
  };
  std::mt19937 rng(77);
  for (const Inputs& inputs : cases) {
    for (int round = 0; round < 3000; ++round) {
      std::string input = inputs.prefix;
      const size_t len = rng() % inputs.max_len;
      for (size_t i = 0; i < len; ++i) input += inputs.alphabet[rng() % inputs.alphabet.size()];
      ASSERT_EQ(viaStream(input), viaTable(input)) << "round " << round;
    }
  }
}

// Short sequences with room after them, so the one-pass read of the first
// bytes after ESC [ takes them: every shape at the edges of its window and
// its digit limit, then random bodies.
TEST(StreamFastPath, ShortParameterListsDispatchWhatTheTableDispatches) {
  const std::string room(40, 'x');
  const std::string shapes[] = {
      "\x1b[m",
      "\x1b[0m",
      "\x1b[;m",
      "\x1b[1;;4m",
      "\x1b[38;2;255;255;255m",   // the final is the window's last byte
      "\x1b[38;2;255;255;2555m",  // one past it
      "\x1b[38:2::10:20:30m",
      "\x1b[4:3m",
      "\x1b[1:2H",                // a colon outside SGR
      "\x1b[9999;9999H",
      "\x1b[10000;1H",            // five digits
      "\x1b[65535;99999H",
      "\x1b[00001H",
      "\x1b[;;;;;;;;;;;;;;;;;;;;;;;m",    // 24 parameters
      "\x1b[;;;;;;;;;;;;;;;;;;;;;;;;m",   // 25
      "\x1b[?25h",
      "\x1b[5 q",
      "\x1b[1;2\x7fm",
      "\x1b[12\nH",
      "\x1b[1;5\x1b[m",
  };
  for (const std::string& shape : shapes) {
    const std::string input = shape + room;
    ASSERT_EQ(viaStream(input), viaTable(input)) << input;
  }
  const std::string alphabet = "0123456789012345;;;;::mmHJ?$ ";
  std::mt19937 rng(68);
  for (int round = 0; round < 20000; ++round) {
    std::string input = "\x1b[";
    const size_t len = rng() % 28;
    for (size_t i = 0; i < len; ++i) input += alphabet[rng() % alphabet.size()];
    input += (rng() % 2 == 0 ? "m" : "H") + room;
    ASSERT_EQ(viaStream(input), viaTable(input)) << "round " << round;
  }
}

}  // namespace
