/*
 * Feeds bytes to the terminal parser and checks the actions it yields, the state it ends in and
 * entries of its transition table. One byte can yield up to three actions, in the order exit from
 * the old state, transition, entry into the new one, and the slot number records which. Many tests
 * run a prefix through a helper, then pass the last byte by hand to inspect its payload. The
 * parser keeps its state between calls, so a sequence may be split anywhere. The table tests at
 * the end look entries up by byte and state without a parser.
 */
#include "parser/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "parser/parse_table.h"
#include "support/log_capture.h"

namespace {

using tvt::Parser;
using State = Parser::State;
using Tag = Parser::Action::Tag;

// Every action the parser yields for the bytes, as (slot, tag) in order.
struct Yield {
  // Slot 0 is the action of leaving a state, 1 that of the transition and 2 that of entering a
  // state.
  int slot;
  Tag tag;
  bool operator==(const Yield&) const = default;
};

std::vector<Yield> run(Parser& parser, std::string_view bytes) {
  std::vector<Yield> out;
  for (char c : bytes) {
    // Plain char may be signed, so bytes such as 0x9c are cast before they are used. Payloads are
    // dropped here; tests that need one call next() themselves.
    const Parser::Actions actions = parser.next(static_cast<uint8_t>(c));
    for (int slot = 0; slot < 3; ++slot) {
      if (actions[slot]) out.push_back({slot, actions[slot]->tag});
    }
  }
  return out;
}

TEST(Parser, StartsInGround) {
  Parser parser;
  EXPECT_EQ(parser.state(), State::ground);
}

// The numbers index the parse table, so reordering the enums would shift its columns. Tag and
// TransitionAction are separate enums: 10 is apc_end in one and apc_put in the other.
TEST(Parser, StateNumbersAsStored) {
  EXPECT_EQ(static_cast<int>(State::ground), 0);
  EXPECT_EQ(static_cast<int>(State::csi_param), 5);
  EXPECT_EQ(static_cast<int>(State::dcs_passthrough), 10);
  EXPECT_EQ(static_cast<int>(State::sos_pm_apc_string), 13);
  EXPECT_EQ(static_cast<int>(Tag::apc_end), 10);
  EXPECT_EQ(static_cast<int>(tvt::TransitionAction::apc_put), 10);
}

TEST(Parser, CsiDispatchCarriesParamsIntermediatesAndFinal) {
  Parser parser;
  run(parser, "\x1b[?1;2");
  const Parser::Actions actions = parser.next('h');
  ASSERT_TRUE(actions[1]);
  const Parser::Csi& csi = actions[1]->csi_dispatch;
  EXPECT_EQ(std::vector<uint8_t>(csi.intermediates.begin(), csi.intermediates.end()),
            std::vector<uint8_t>{'?'});
  EXPECT_EQ(std::vector<uint16_t>(csi.params.begin(), csi.params.end()),
            (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(csi.params_sep.mask, 0u);
  EXPECT_EQ(csi.final, 'h');
  EXPECT_EQ(parser.state(), State::ground);
}

TEST(Parser, ColonBitsMarkTheParameterBeforeTheColon) {
  Parser parser;
  run(parser, "\x1b[38:2:1:2:3");
  const Parser::Actions actions = parser.next('m');
  ASSERT_TRUE(actions[1]);
  // Four colons follow parameters one to four and set bits 0 to 3; the fifth ends at 'm' and sets
  // none.
  EXPECT_EQ(actions[1]->csi_dispatch.params_sep.mask, 0b1111u);
  EXPECT_EQ(actions[1]->csi_dispatch.params.size(), 5u);
}

TEST(Parser, MixedSeparatorsOutsideSgrAreDroppedWithWarning) {
  tvt::testing::LogCapture logs;
  Parser parser;
  // The final byte decides: the sequence is collected as usual, but at 'H' the colon makes the
  // parser drop it and log a warning.
  EXPECT_TRUE(run(parser, "\x1b[1;2:3H").empty());
  EXPECT_NE(logs.joined().find("only allowed for 'm' command"), std::string::npos);
}

TEST(Parser, DcsHookPutAndUnhook) {
  Parser parser;
  const std::vector<Yield> got = run(parser, "\x1bP1;2|ab\x1b");
  // The final byte '|' enters the passthrough state, so the hook comes from slot 2. The data bytes
  // 'a' and 'b' stay in that state and use slot 1, and ESC leaves it, which unhooks in slot 0.
  const std::vector<Yield> want = {
      {2, Tag::dcs_hook}, {1, Tag::dcs_put}, {1, Tag::dcs_put}, {0, Tag::dcs_unhook}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(parser.state(), State::escape);
}

TEST(Parser, DcsHookViewsTheCollection) {
  Parser parser;
  run(parser, "\x1bP1;22$");
  const Parser::Actions actions = parser.next('q');
  ASSERT_TRUE(actions[2]);
  const Parser::Dcs& dcs = actions[2]->dcs_hook;
  EXPECT_EQ(dcs.final, 'q');
  EXPECT_EQ(std::vector<uint16_t>(dcs.params.begin(), dcs.params.end()),
            (std::vector<uint16_t>{1, 22}));
  EXPECT_EQ(std::string(dcs.intermediates.begin(), dcs.intermediates.end()), "$");
}

TEST(Parser, DcsWithTwentyFiveParamsIsNotHooked) {
  Parser parser;
  std::string dcs = "\x1bP";
  for (int i = 0; i < 25; ++i) dcs += "1;";
  dcs += "q";
  for (const Yield& y : run(parser, dcs)) EXPECT_NE(y.tag, Tag::dcs_hook);
  // The state still follows the table when there are too many parameters; just the hook is
  // withheld.
  EXPECT_EQ(parser.state(), State::dcs_passthrough);
}

TEST(Parser, ApcActionsInExitTransitionEntryOrder) {
  Parser parser;
  const std::vector<Yield> got = run(parser, "\x1b_G\x1b");
  // APC start belongs to entering the string state, 'G' to a transition inside it, and APC end to
  // leaving it on ESC.
  const std::vector<Yield> want = {{2, Tag::apc_start}, {1, Tag::apc_put}, {0, Tag::apc_end}};
  EXPECT_EQ(got, want);
}

TEST(Parser, SosAndPmYieldNothing) {
  // SOS and PM share their state with APC, in 7-bit and 8-bit form, so the parser has to remember
  // which introducer came first to keep their contents from being reported as APC data.
  for (std::string_view intro : {"\x1bX", "\x1b^", "\x98", "\x9e"}) {
    Parser parser;
    std::string input(intro);
    input += "Gabc\x1b";
    EXPECT_TRUE(run(parser, input).empty()) << intro;
  }
}

TEST(Parser, CanInsideCsiEntryExecutes) {
  Parser parser;
  run(parser, "\x1b[");
  // CAN aborts the unfinished sequence, but is itself reported as an execute in the transition
  // slot.
  const Parser::Actions actions = parser.next(0x18);
  ASSERT_TRUE(actions[1]);
  EXPECT_EQ(actions[1]->tag, Tag::execute);
  EXPECT_EQ(actions[1]->execute, 0x18);
  EXPECT_EQ(parser.state(), State::ground);
}

TEST(Parser, ParameterSaturatesAt65535) {
  Parser parser;
  run(parser, "\x1b[6553");
  // 6553 * 10 + 6 is 65536, one more than 16 bits hold, so the value must stop at 65535 instead of
  // wrapping to 0.
  Parser::Actions a = parser.next('6');
  a = parser.next('m');
  ASSERT_TRUE(a[1]);
  EXPECT_EQ(a[1]->csi_dispatch.params[0], 65535);
}

TEST(Parser, ClearEmptiesTheCollection) {
  Parser parser;
  run(parser, "\x1b[?1;2");
  // Clearing drops the collected data but not the state, so the next 'm' still completes a CSI
  // sequence.
  parser.clear();
  const Parser::Actions a = parser.next('m');
  ASSERT_TRUE(a[1]);
  EXPECT_TRUE(a[1]->csi_dispatch.intermediates.empty());
  EXPECT_TRUE(a[1]->csi_dispatch.params.empty());
}

TEST(Parser, OscStringBytesReachTheOscParser) {
  Parser parser;
  run(parser, "\x1b]0;ti\x9c");
  // 0x9C does not end an OSC string here: it is passed on as data, because the same byte can occur
  // inside UTF-8 text.
  EXPECT_EQ(parser.state(), State::osc_string);
  EXPECT_TRUE(parser.oscParser().capturing());
  EXPECT_EQ(parser.oscParser().state(), tvt::osc::State::n0);
}

TEST(Parser, LeavingOscDispatchesInTheExitSlotBeforeEscapeClears) {
  Parser parser;
  run(parser, "\x1b]2;hi");
  // Leaving the OSC state finishes the command in slot 0. Entering escape clears the collection as
  // part of the same step, so the title must still be readable afterwards.
  const Parser::Actions actions = parser.next(0x1B);
  ASSERT_TRUE(actions[0]);
  EXPECT_EQ(actions[0]->tag, Tag::osc_dispatch);
  const auto* title = actions[0]->osc_dispatch->get<tvt::osc::ChangeWindowTitle>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->title, "hi");
  EXPECT_FALSE(actions[1]);
  EXPECT_FALSE(actions[2]);
  EXPECT_EQ(parser.state(), State::escape);
}

TEST(Parser, StepEmitsAfterTheStateChanged) {
  Parser parser;
  run(parser, "\x1b_");
  std::vector<State> seen;
  // The callback runs for the APC end alone, and already sees the escape state although the action
  // belongs to the state just left.
  parser.step(0x1B, [&](int, const Parser::Action&) { seen.push_back(parser.state()); });
  EXPECT_EQ(seen, std::vector<State>{State::escape});
}

TEST(Parser, EnteringOscResetsTheOscParser) {
  Parser parser;
  // 'x' begins no known command, so the OSC parser becomes invalid and stays so after BEL. The
  // next introducer must reset it, or the following command would be lost.
  run(parser, "\x1b]x\x07");
  EXPECT_EQ(parser.oscParser().state(), tvt::osc::State::invalid);
  run(parser, "\x1b]");
  EXPECT_EQ(parser.oscParser().state(), tvt::osc::State::start);
}

// 0x9B starts a CSI and 0x9D an OSC from every state but osc_string.
TEST(Parser, C1IntroducersFromEveryState) {
  for (int s = 0; s < tvt::kParserStateCount; ++s) {
    const auto state = static_cast<State>(s);
    // The table is indexed by byte first, then by state.
    const auto csi = tvt::kParseTable[0x9B][s];
    const auto osc = tvt::kParseTable[0x9D][s];
    if (state == State::osc_string) {
      EXPECT_EQ(csi.state, State::osc_string);
      // Within an OSC string 0x9B is data, since it may be a UTF-8 continuation byte.
      EXPECT_EQ(csi.action, tvt::TransitionAction::osc_put);
      continue;
    }
    if (state == State::sos_pm_apc_string) {
      // Inside a string, 0x9B still leaves it.
      EXPECT_EQ(csi.state, State::csi_entry);
      continue;
    }
    EXPECT_EQ(csi.state, State::csi_entry) << s;
    EXPECT_EQ(osc.state, State::osc_string) << s;
  }
}

TEST(ParseTable, EscLeadsToEscapeFromEveryState) {
  for (int s = 0; s < tvt::kParserStateCount; ++s) {
    EXPECT_EQ(tvt::kParseTable[0x1B][s].state, State::escape) << s;
    // The table gives no action even for strings: unhook, APC end and OSC dispatch come from
    // leaving the state, not from this entry.
    EXPECT_EQ(tvt::kParseTable[0x1B][s].action, tvt::TransitionAction::none) << s;
  }
}

TEST(ParseTable, SelectedRows) {
  using A = tvt::TransitionAction;
  struct Row {
    State state;
    uint8_t byte;
    State next;
    A action;
  };
  // The same byte can mean different things by state: ':' spoils a CSI at its start but separates
  // parameters later, and 0x0D is ignored in dcs_entry but passed through as DCS data.
  const Row rows[] = {
      {State::ground, 'a', State::ground, A::print},
      {State::ground, 0x7F, State::ground, A::ignore},
      {State::ground, 0x0D, State::ground, A::execute},
      {State::ground, 0xC3, State::ground, A::none},
      {State::escape, '[', State::csi_entry, A::none},
      {State::escape, 'P', State::dcs_entry, A::none},
      {State::escape, 'X', State::sos_pm_apc_string, A::none},
      {State::escape, '\\', State::ground, A::esc_dispatch},
      {State::escape, '(', State::escape_intermediate, A::collect},
      {State::csi_entry, ':', State::csi_ignore, A::none},
      {State::csi_entry, '?', State::csi_param, A::collect},
      {State::csi_param, '?', State::csi_ignore, A::none},
      {State::csi_param, ':', State::csi_param, A::param},
      {State::csi_intermediate, '1', State::csi_ignore, A::none},
      {State::csi_ignore, 'm', State::ground, A::none},
      {State::dcs_entry, 0x0D, State::dcs_entry, A::ignore},
      {State::dcs_param, ':', State::dcs_ignore, A::none},
      {State::dcs_passthrough, 0x0D, State::dcs_passthrough, A::put},
      {State::dcs_passthrough, 0x7F, State::dcs_passthrough, A::ignore},
      {State::osc_string, 0x07, State::ground, A::none},
      {State::osc_string, 0x9C, State::osc_string, A::osc_put},
      {State::osc_string, 0x18, State::ground, A::execute},
      {State::osc_string, 0x0D, State::osc_string, A::ignore},
      {State::sos_pm_apc_string, 0x07, State::sos_pm_apc_string, A::apc_put},
      {State::sos_pm_apc_string, 0x9C, State::ground, A::none},
      {State::sos_pm_apc_string, 0x98, State::sos_pm_apc_string, A::none},
      {State::sos_pm_apc_string, 0x9F, State::sos_pm_apc_string, A::none},
      {State::sos_pm_apc_string, 0xC3, State::sos_pm_apc_string, A::none},
      {State::dcs_ignore, 0x9C, State::ground, A::none},
      {State::csi_param, 0x84, State::ground, A::execute},
  };
  for (const Row& r : rows) {
    const tvt::Transition t = tvt::kParseTable[r.byte][static_cast<int>(r.state)];
    EXPECT_EQ(t.state, r.next) << int(r.state) << " byte " << int(r.byte);
    EXPECT_EQ(t.action, r.action) << int(r.state) << " byte " << int(r.byte);
  }
}

}  // namespace
