// The stream handler's runs, stored through the plain and mixed fast paths,
// must leave exactly the state that printing the same code points one at a
// time leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "terminal/screen_fixture.h"
#include "terminal/stream_terminal_handler.h"
#include "terminal/terminal.h"

namespace tvt {
namespace {

// Two terminals that receive the same input, one through print and the other through printRun. The
// tests create both and destroy them by hand.
struct Pair {
  Terminal* one_by_one;
  Terminal* run;
};

// Walks the active area of both terminals and stops at the first difference; the round number in
// the message tells which input caused it.
void expectSameState(Terminal& a, Terminal& b, int round) {
  const Cursor& ca = a.screen().cursor();
  const Cursor& cb = b.screen().cursor();
  ASSERT_EQ(ca.x, cb.x) << round;
  ASSERT_EQ(ca.y, cb.y) << round;
  ASSERT_EQ(ca.pending_wrap, cb.pending_wrap) << round;
  ASSERT_EQ(a.previous_char, b.previous_char) << round;
  for (uint16_t y = 0; y < a.rows; ++y) {
    const Pin pa = *a.screen().pages().pin(Point{PointTag::Active, 0, y});
    const Pin pb = *b.screen().pages().pin(Point{PointTag::Active, 0, y});
    const Row& ra = pa.node->page.getRow(pa.y);
    const Row& rb = pb.node->page.getRow(pb.y);
    // Compares the packed word whole, so a difference in any flag fails, not just one in the text.
    ASSERT_EQ(ra.word, rb.word) << round << " row " << y;
    for (uint16_t x = 0; x < a.cols; ++x) {
      const Cell& cell_a = pa.node->page.getCells(ra)[x];
      const Cell& cell_b = pb.node->page.getCells(rb)[x];
      ASSERT_EQ(cell_a.word, cell_b.word) << round << " cell " << x << "," << y;
      // The extra code points of a cluster are kept by the page beside the cell, so equal words do
      // not prove equal clusters and the lists need their own comparison.
      if (!cell_a.hasGrapheme()) continue;
      const auto extras_a = pa.node->page.lookupGrapheme(cell_a);
      const auto extras_b = pb.node->page.lookupGrapheme(cell_b);
      ASSERT_TRUE(extras_a && extras_b) << round << " cell " << x << "," << y;
      ASSERT_TRUE(std::equal(extras_a->begin(), extras_a->end(), extras_b->begin(), extras_b->end()))
          << round << " cell " << x << "," << y;
    }
  }
  ASSERT_EQ(testing::screenCheck(a.screen()), "ok") << round;
  ASSERT_EQ(testing::screenCheck(b.screen()), "ok") << round;
}

uint32_t randomCodepoint(std::mt19937& rng) {
  // Pieces of grapheme clusters: combining marks, joiners, variation
  // selectors and the characters they attach to or not.
  static constexpr uint32_t kJoining[] = {0x0301, 0x0308, 0x0323, 0x200D, 0xFE0F, 0xFE0E, 0x20E3};
  static constexpr uint32_t kBases[] = {0x1F468, 0x1F469, 0x1F44D, 0x1F3FD, 0x1F1E9, 0x1F1EA,
                                        0x2764,  0x231A,  0x1F600, 0x10EEEE, 0x0915};
  // Six of the 14 outcomes fall to the default, printable ASCII from 0x20 to 0x7E, and three give
  // joining pieces, so letters followed by one or more marks come up often.
  switch (rng() % 14) {
    case 0: return 0x4E00 + rng() % 16;  // wide
    case 1:
    case 2:
    case 3: return kJoining[rng() % std::size(kJoining)];
    case 4: return kBases[rng() % std::size(kBases)];
    case 5: return 0xA0 + rng() % 0x60;  // Latin-1
    case 6: return rng() % 0x20;         // control, never stored
    case 7: return 0x80 + rng() % 0x20;  // C1 control, never stored
    default: return 0x20 + rng() % 0x5F;
  }
}

TEST(PrintRunTest, FastPathMatchesPrintingOneByOne) {
  // The fixed seed makes each run of the test use the same sequence, so a failing round can be
  // repeated.
  std::mt19937 rng(1234);
  for (int terminal = 0; terminal < 20; ++terminal) {
    // With 23 columns, a run of up to 39 code points often wraps, and 60 rounds on six rows also
    // reach the bottom and scroll.
    Pair p{Terminal::create(Allocator(), {23, 6, 2000, 1000}), Terminal::create(Allocator(), {23, 6, 2000, 1000})};
    ASSERT_NE(p.one_by_one, nullptr);
    ASSERT_NE(p.run, nullptr);
    StreamTerminalHandler run_handler(p.run, StreamTerminalEffects{});
    for (int round = 0; round < 60; ++round) {
      // The same state change on both terminals.
      const unsigned change = rng() % 8;
      // The values are drawn before the loop over the terminals, so both get the same change.
      // State builds up over the rounds, which mixes modes, margins and styles.
      const uint16_t x = static_cast<uint16_t>(rng() % 23);
      const uint16_t y = static_cast<uint16_t>(rng() % 6);
      const bool flag = rng() % 2;
      const uint8_t palette = static_cast<uint8_t>(rng() % 4);
      for (Terminal* t : {p.one_by_one, p.run}) {
        switch (change) {
          case 0: t->screen().cursorAbsolute(x, y); break;
          case 1: t->modes.set(mode::kInsert, flag); break;
          case 2: t->modes.set(mode::kWraparound, flag); break;
          case 3:
            t->screen().cursor().style = palette == 0 ? Style{} : testing::fgStyle(palette);
            ASSERT_TRUE(t->screen().manualStyleUpdate());
            break;
          case 4: t->screen().charset.slot(CharsetSlot::G0) = flag ? Charset::DecSpecial : Charset::Utf8; break;
          case 5:
            // Switches between margins at columns 4 and 15 and the full width, columns 0 to 22.
            t->scrolling_region.left = flag ? 4 : 0;
            t->scrolling_region.right = flag ? 15 : 22;
            break;
          case 6: t->modes.set(mode::kGraphemeCluster, flag); break;
          default: t->screen().cursor().protected_ = flag; break;
        }
      }
      // Lengths run from 0 to 39, so empty runs are tested too.
      std::vector<uint32_t> cps(rng() % 40);
      for (uint32_t& cp : cps) cp = randomCodepoint(rng);
      for (uint32_t cp : cps) ASSERT_TRUE(p.one_by_one->print(cp));
      // The result of printRun is not checked directly; a failure inside the handler shows up as a
      // log message, which the next check looks for.
      testing::LogCapture failures;
      run_handler.printRun(cps);
      ASSERT_EQ(failures.joined().find("error handling VT action"), std::string::npos) << round;
      expectSameState(*p.one_by_one, *p.run, round);
    }
    Terminal::destroy(p.one_by_one);
    Terminal::destroy(p.run);
  }
}

// Lines dense with clusters fill the page's grapheme storage: the runs leave
// the attaching that no longer fits to print, which grows the page.
TEST(PrintRunTest, FastPathMatchesPrintingOneByOneWhileGraphemeStorageGrows) {
  const TerminalOptions options{20, 5, 1'000'000, 1000};
  Pair p{Terminal::create(Allocator(), options), Terminal::create(Allocator(), options)};
  ASSERT_NE(p.one_by_one, nullptr);
  ASSERT_NE(p.run, nullptr);
  StreamTerminalHandler run_handler(p.run, StreamTerminalEffects{});
  std::vector<uint32_t> line;
  // Every third base is wide and every fourth carries a second mark. The loop ends with 41 code
  // points on 18 bases, 6 wide and 12 narrow, which take 24 columns and so wrap once on a
  // 20-column screen.
  for (uint32_t x = 0; line.size() < 40; ++x) {
    line.push_back(x % 3 == 0 ? 0x4E00 + x : 'a' + x % 26);
    line.push_back(0x0301);
    if (x % 4 == 0) line.push_back(0x0323);
  }
  // Looks up the cursor's page at each call, because growing replaces the page and a kept
  // reference would go stale.
  const auto grapheme_bytes = [&] {
    return p.run->screen().cursor().page_pin->pin().node->page.capacity.grapheme_bytes;
  };
  const uint64_t standard_grapheme_bytes = grapheme_bytes();
  for (int n = 0; n < 400; ++n) {
    for (uint32_t cp : line) ASSERT_TRUE(p.one_by_one->print(cp));
    testing::LogCapture failures;
    run_handler.printRun(line);
    ASSERT_EQ(failures.joined().find("error handling VT action"), std::string::npos) << n;
    for (Terminal* t : {p.one_by_one, p.run}) {
      // Both terminals start the next line in column 0 of a new row, so 400 repeats scroll far
      // past the five visible rows.
      ASSERT_TRUE(t->index());
      t->carriageReturn();
    }
    expectSameState(*p.one_by_one, *p.run, n);
  }
  // Makes sure storage did grow; otherwise the fallback to print would not have been exercised.
  EXPECT_GT(grapheme_bytes(), standard_grapheme_bytes);
  Terminal::destroy(p.one_by_one);
  Terminal::destroy(p.run);
}

}  // namespace
}  // namespace tvt
