// Switching screens for modes 47, 1047 and 1049, and the side effects of
// setting modes.
#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "terminal/terminal.h"

namespace {

using tvt::ScreenKey;
using tvt::Terminal;

// Gives each test a fresh 80 by 24 terminal. The helpers go through screen(), which is whichever
// screen is active at the time, so the same moveTo acts on the primary or the alternate depending
// on the modes set before it.
class SwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = Terminal::create(tvt::Allocator(), tvt::TerminalOptions{80, 24, 10000});
    ASSERT_NE(t_, nullptr);
  }
  void TearDown() override { Terminal::destroy(t_); }

  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void set(tvt::ModeTag tag, bool on) { ASSERT_TRUE(t_->setMode(tag, on)); }
  void moveTo(uint16_t x, uint16_t y) { t_->screen().cursorAbsolute(x, y); }
  // Replaces the whole cell, style id included, without releasing a reference, so it is meant for
  // cells that have no style.
  void markCursorCell(uint32_t cp) { *t_->screen().cursor().page_cell = tvt::Cell::withCodepoint(cp); }
  // Takes the screen as an argument so that a test can read the alternate while the primary is
  // active.
  uint32_t codepointAt(tvt::Screen& s, uint16_t x, uint16_t y) {
    auto pin = s.pages().pin(tvt::Point{tvt::PointTag::Active, x, y});
    tvt::Page& page = pin->node->page;
    return page.getCells(page.getRow(pin->y))[x].codepoint();
  }
  void expectCursor(uint16_t x, uint16_t y) {
    EXPECT_EQ(t_->screen().cursor().x, x);
    EXPECT_EQ(t_->screen().cursor().y, y);
    EXPECT_TRUE(t_->screen().cursorConsistent());
  }

  Terminal* t_ = nullptr;
};

TEST_F(SwitchTest, EnteringAltScreenSaveTwiceErasesAndKeepsOneScreen) {
  moveTo(3, 4);
  set(1049, true);
  EXPECT_EQ(t_->screens.activeKey(), ScreenKey::Alternate);
  // One bit for each existing screen: 1 is the primary alone, 3 is both.
  EXPECT_EQ(t_->screens.existMask(), 3);
  expectCursor(3, 4);
  tvt::Screen* alternate = t_->screens.active();
  markCursorCell('A');
  moveTo(7, 8);
  set(1049, true);
  EXPECT_EQ(t_->screens.active(), alternate);
  // Setting 1049 again while on the alternate erases it, so the 'A' at (3, 4) is gone, and saves
  // the alternate's own cursor at (7, 8). The primary's saved (3, 4) is untouched, which is why
  // leaving returns there.
  EXPECT_EQ(codepointAt(*alternate, 3, 4), 0u);
  ASSERT_TRUE(alternate->saved_cursor.has_value());
  EXPECT_EQ(alternate->saved_cursor->x, 7);

  set(1049, false);
  EXPECT_EQ(t_->screens.activeKey(), ScreenKey::Primary);
  expectCursor(3, 4);
  moveTo(0, 0);
  set(1049, false);  // already on the primary: restores its saved cursor only
  EXPECT_EQ(t_->screens.activeKey(), ScreenKey::Primary);
  expectCursor(3, 4);
}

TEST_F(SwitchTest, AltScreenCarriesTheCursorBothWaysAndErasesOnLeaving) {
  moveTo(2, 2);
  set(1047, true);
  expectCursor(2, 2);
  tvt::Screen* alternate = t_->screens.active();
  markCursorCell('B');
  moveTo(5, 6);
  set(1047, false);
  EXPECT_EQ(t_->screens.activeKey(), ScreenKey::Primary);
  expectCursor(5, 6);
  // Leaving keeps the alternate screen alive but blank, so the pointer taken earlier can still be
  // read.
  EXPECT_EQ(codepointAt(*alternate, 2, 2), 0u);
  set(1047, false);  // already there: nothing happens
  expectCursor(5, 6);
}

// Unlike 1047 and 1049, mode 47 erases neither on entering nor on leaving, yet the cursor is still
// carried across.
TEST_F(SwitchTest, LegacyAltScreenKeepsItsContent) {
  moveTo(1, 1);
  set(47, true);
  markCursorCell('C');
  moveTo(4, 4);
  set(47, false);
  expectCursor(4, 4);
  set(47, true);
  EXPECT_EQ(codepointAt(t_->screen(), 1, 1), static_cast<uint32_t>('C'));
  expectCursor(4, 4);
}

TEST_F(SwitchTest, CharsetsFollowAndTheAlternateTakesThePrimarysImageSettings) {
  ASSERT_TRUE(t_->screen().images().setLimit(t_->screen().pages(), 4321));
  t_->screen().images().media = tvt::kitty::media::kFile;
  t_->screen().charset.gl = tvt::CharsetSlot::G1;
  set(1049, true);
  EXPECT_EQ(t_->screen().charset.gl, tvt::CharsetSlot::G1);
  EXPECT_EQ(t_->screen().images().totalLimit(), 4321u);
  EXPECT_EQ(t_->screen().images().media, tvt::kitty::media::kFile);
  EXPECT_TRUE(t_->flags.dirtyClear());
  // The alternate screen keeps no history.
  EXPECT_EQ(t_->screens.get(ScreenKey::Alternate)->pages().maxSize(), 0u);
  t_->fullReset();
  EXPECT_EQ(t_->screens.existMask(), 1);
  EXPECT_EQ(t_->screens.activeKey(), ScreenKey::Primary);
  // The reset drops the alternate screen, but the image limit outlives it.
  EXPECT_EQ(t_->screen().images().totalLimit(), 4321u);
}

TEST_F(SwitchTest, MouseModesSetOneEventAndOneFormat) {
  set(1002, true);
  EXPECT_EQ(t_->flags.mouseEvent(), tvt::MouseEvent::Button);
  set(1000, false);
  // Resetting one mouse event mode turns reporting off even when another, here 1002, was the one
  // set.
  EXPECT_EQ(t_->flags.mouseEvent(), tvt::MouseEvent::None);
  set(9, true);
  EXPECT_EQ(t_->flags.mouseEvent(), tvt::MouseEvent::X10);
  set(1006, true);
  set(1015, true);
  EXPECT_EQ(t_->flags.mouseFormat(), tvt::MouseFormat::Urxvt);
  set(1006, false);
  // Formats behave alike: resetting 1006 falls back to X10 although 1015 was set last.
  EXPECT_EQ(t_->flags.mouseFormat(), tvt::MouseFormat::X10);
  set(1016, true);
  EXPECT_EQ(t_->flags.mouseFormat(), tvt::MouseFormat::SgrPixels);
}

TEST_F(SwitchTest, ColumnModeNeedsModeForty) {
  set(3, true);
  // The request itself succeeds, as set() asserts, but with mode 40 off neither the mode bit nor
  // the width changes.
  EXPECT_FALSE(t_->modes.get(3));
  EXPECT_EQ(t_->cols, 80);
}

TEST_F(SwitchTest, ResettingLeftRightMarginsWidensTheRegion) {
  t_->scrolling_region.left = 5;
  t_->scrolling_region.right = 40;
  set(69, true);
  EXPECT_EQ(t_->scrolling_region.right, 40);
  set(69, false);
  EXPECT_EQ(t_->scrolling_region.left, 0);
  // Margins are inclusive, so the last of 80 columns is 79.
  EXPECT_EQ(t_->scrolling_region.right, 79);
}

TEST_F(SwitchTest, OriginModeAndSaveCursorMoveTheCursor) {
  moveTo(9, 9);
  set(6, false);
  // Changing mode 6 homes the cursor in both directions: to (0, 0) when off, to the region's first
  // row when on, which is row 3 below.
  expectCursor(0, 0);
  t_->scrolling_region.top = 3;
  moveTo(9, 9);
  set(6, true);
  expectCursor(0, 3);
  moveTo(6, 7);
  set(1048, true);
  moveTo(0, 0);
  set(1048, false);
  expectCursor(6, 7);
  EXPECT_TRUE(t_->modes.get(6));
}

// A reset that cannot get a fresh screen keeps the old one, erased, with a
// consistent cursor.
TEST(FullReset, EveryFailedAllocationLeavesAUsablePrimaryScreen) {
  // Each round moves the failure one allocation later. A round that ends without a failure has
  // passed the last allocation, so the loop stops there.
  for (size_t n = 1; n < 200; ++n) {
    tvt::testing::FailingAllocator alloc(n);
    Terminal* t = Terminal::create(tvt::Allocator(alloc.get()), tvt::TerminalOptions{40, 10, 10000});
    // Creation itself failed, so there is no terminal to reset.
    if (!t) continue;
    (void)t->setMode(1049, true);
    t->screen().cursorAbsolute(5, 5);
    t->fullReset();
    EXPECT_EQ(t->screens.existMask(), 1) << n;
    EXPECT_EQ(t->screens.activeKey(), ScreenKey::Primary) << n;
    EXPECT_EQ(t->screen().cursor().x, 0) << n;
    EXPECT_TRUE(t->screen().cursorConsistent()) << n;
    Terminal::destroy(t);
    // Also shows that a replacement screen given up halfway leaks nothing.
    EXPECT_EQ(alloc.liveBlocks(), 0u) << n;
    if (alloc.failures() == 0) break;
  }
}

}  // namespace
