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

TEST(StreamFastPath, DispatchesWhatTheTableDispatches) {
  const std::string alphabet = "\x1b\x1b[[[0123456789;;::mmH?> !ax\n";
  std::mt19937 rng(77);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const size_t len = rng() % 40;
    for (size_t i = 0; i < len; ++i) input += alphabet[rng() % alphabet.size()];
    ASSERT_EQ(viaStream(input), viaTable(input)) << "round " << round;
  }
}

}  // namespace
