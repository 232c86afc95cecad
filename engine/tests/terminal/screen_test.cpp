/*
 * Tests how a screen keeps its cursor in step with the page the cursor is on. Styles and
 * hyperlinks are stored per page and counted by reference, so the cursor's ids have to be released
 * and taken again when it enters another page or when its page is grown, rebuilt or split. Tests
 * set a style or start a link, move or print, then compare the page's counts with the number of
 * holders they expect. Several use counting or failing allocators to show that nothing leaks and
 * that a failed call leaves no trace.
 */
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "support/log_capture.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

using testing::printCell;
using testing::screenCheck;

// Owns one screen and destroys whatever create returned. Passing a host allocator lets a test
// count or fail the screen's allocations; that allocator must be declared first so that it
// outlives the screen.
struct ScreenHolder {
  explicit ScreenHolder(const ScreenOptions& options, const TvtAllocator* host = nullptr)
      : screen(Screen::create(Allocator(host), options)) {}
  ~ScreenHolder() { Screen::destroy(screen); }
  Screen* operator->() { return screen; }
  Screen& operator*() { return *screen; }
  Screen* screen;
};

// Looks the node up afresh on each call. Growing or splitting can move the cursor to another node,
// so a node kept from before such a call may be stale.
PageNode* cursorNode(Screen& screen) { return screen.cursor().page_pin->pin().node; }

TEST(ScreenInit, CursorAtTheTopLeftWithDefaults) {
  testing::CountingAllocator counting;
  {
    // The inner scope destroys the screen before the live blocks are counted. The options are
    // columns, rows, scrollback limit, image storage limit and allowed image media.
    ScreenHolder screen({80, 24, 10'000, 1'000, kitty::media::kFile}, counting.get());
    ASSERT_NE(screen.screen, nullptr);
    const Cursor& cursor = screen->cursor();
    EXPECT_EQ(cursor.x, 0);
    EXPECT_EQ(cursor.y, 0);
    EXPECT_EQ(cursor.shape, CursorShape::Block);
    EXPECT_EQ(cursor.style_id, 0);
    EXPECT_EQ(screen->images().totalLimit(), 1'000u);
    EXPECT_EQ(screen->images().media, kitty::media::kFile);
    EXPECT_FALSE(screen->no_scrollback);
    EXPECT_EQ(screen->charset.gr, CharsetSlot::G2);
    EXPECT_EQ(screenCheck(*screen), "ok");
  }
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(ScreenInit, EveryFailedAllocationReleasesWhatWasMade) {
  // Each round fails a different allocation during creation, so blocks made before that point have
  // to be released.
  for (size_t n = 1; n <= 4; ++n) {
    testing::FailingAllocator failing(n);
    Screen* screen = Screen::create(Allocator(failing.get()), {80, 24, 0});
    Screen::destroy(screen);
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
  }
}

TEST(ScreenCursor, RedCursorCrossingAPageKeepsItsStyle) {
  ScreenHolder screen({80, 1000, 0});
  // 1000 rows must not fit in one page, or there would be no boundary to cross.
  ASSERT_NE(screen->pages().first(), screen->pages().last());
  const auto first_rows = static_cast<uint16_t>(screen->pages().first()->page.size.rows);
  screen->cursor().style = testing::fgStyle(1);
  ASSERT_TRUE(screen->manualStyleUpdate());
  PageNode* first = cursorNode(*screen);
  EXPECT_EQ(first->page.styles.living(), 1u);
  // The last row of the first page; one step down from here enters the second.
  screen->cursorAbsolute(3, static_cast<uint16_t>(first_rows - 1));
  EXPECT_EQ(cursorNode(*screen), first);
  screen->cursorDown(1);
  PageNode* second = cursorNode(*screen);
  EXPECT_NE(second, first);
  EXPECT_EQ(screen->cursor().style, testing::fgStyle(1));
  EXPECT_NE(screen->cursor().style_id, 0);
  // The style moved rather than being copied: the first page has no holder left, and the second
  // counts exactly one, the cursor. The id is looked up again because an id has meaning only
  // within its own page.
  EXPECT_EQ(first->page.styles.living(), 0u);
  EXPECT_EQ(second->page.styles.refCount(second->page.memory, screen->cursor().style_id), 1);
  EXPECT_EQ(screen->cursor().x, 3);
  EXPECT_EQ(screen->cursor().y, first_rows);
  EXPECT_EQ(screenCheck(*screen), "ok");
  screen->cursorAbsolute(0, 0);
  EXPECT_EQ(cursorNode(*screen), first);
  EXPECT_EQ(second->page.styles.living(), 0u);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

// The default style is id 0 and has no entry in the page's set, so going back to it just releases
// the old id.
TEST(ScreenStyle, DefaultStyleReleasesTheIdWithoutStoring) {
  ScreenHolder screen({80, 24, 0});
  screen->cursor().style = testing::fgStyle(2);
  ASSERT_TRUE(screen->manualStyleUpdate());
  screen->cursor().style = Style{};
  ASSERT_TRUE(screen->manualStyleUpdate());
  EXPECT_EQ(screen->cursor().style_id, 0);
  EXPECT_EQ(cursorNode(*screen)->page.styles.living(), 0u);
}

TEST(ScreenStyle, ManyDistinctStylesGrowThePageAndTheCursorKeepsItsStyle) {
  ScreenHolder screen({80, 24, 0});
  const uint16_t standard = cursorNode(*screen)->page.capacity.styles;
  // Each pass stores a new style, prints one cell with it and steps on: style 1 lands in (0, 0),
  // style 80 in (79, 0), style 81 in (0, 1). The check runs on every pass so that a bad growth is
  // caught where it happens.
  for (uint32_t i = 1; i <= 300; ++i) {
    screen->cursor().style = testing::rgbStyle(i);
    ASSERT_TRUE(screen->manualStyleUpdate()) << i;
    printCell(*screen, 'a');
    ASSERT_EQ(screenCheck(*screen), "ok") << i;
    const uint16_t x = static_cast<uint16_t>(i % 80);
    screen->cursorAbsolute(x, static_cast<uint16_t>(i / 80));
  }
  // Taken after the loop, since growth may have replaced the page.
  Page& page = cursorNode(*screen)->page;
  EXPECT_GT(page.capacity.styles, standard);
  EXPECT_EQ(screen->cursor().style, testing::rgbStyle(300));
  EXPECT_EQ(page.styles.get(page.memory, screen->cursor().style_id), testing::rgbStyle(300));
  // One style for each of the 300 printed cells; the cursor shares the last one, so it adds none.
  EXPECT_EQ(page.styles.living(), 300u);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

// The style set at its largest capacity and full: the next new style splits
// the page so the cursor's rows get a page of their own.
TEST(ScreenStyle, AFullSetAtMaximumCapacitySplitsThePage) {
  ScreenHolder screen({80, 24, 0});
  screen->cursorAbsolute(0, 20);
  // Grows the style set until it refuses. OutOfSpace is the one error accepted as the end.
  for (;;) {
    const auto grown = screen->increaseCapacity(cursorNode(*screen), CapacityField::Styles);
    if (!grown) {
      ASSERT_EQ(grown.error(), ScreenError::OutOfSpace);
      break;
    }
  }
  PageNode* full = cursorNode(*screen);
  EXPECT_EQ(full->page.capacity.styles, 65'535);
  std::vector<uint16_t> held;
  // Fills the set with styles that no cell uses. The ids are kept because each add took a
  // reference that has to be given back later.
  for (uint32_t n = 1;; ++n) {
    const auto added = full->page.styles.add(full->page.memory, testing::rgbStyle(n));
    if (!added) break;
    held.push_back(*added);
  }
  ASSERT_GT(held.size(), 40'000u);
  // A foreground colour, so it cannot match one of the background styles already stored and needs
  // a new entry.
  screen->cursor().style = testing::fgStyle(3);
  ASSERT_TRUE(screen->manualStyleUpdate());
  EXPECT_EQ(testing::nodeCount(screen->pages()), 2u);
  PageNode* fresh = cursorNode(*screen);
  EXPECT_NE(fresh, full);
  // The split falls at the cursor's row: rows 0 to 19 stay in the full page, and rows 20 to 23
  // move to the fresh one.
  EXPECT_EQ(full->page.size.rows, 20);
  EXPECT_EQ(fresh->page.size.rows, 4);
  EXPECT_EQ(screen->cursor().y, 20);
  EXPECT_EQ(fresh->page.styles.get(fresh->page.memory, screen->cursor().style_id), testing::fgStyle(3));
  // The page checker counts references from cells, so these extra ones would be reported as
  // errors.
  for (uint16_t id : held) full->page.styles.release(full->page.memory, id);
  EXPECT_EQ(screen->pages().totalRows(), 24u);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenCapacity, ARebuiltCursorPageGetsTheCursorStyleAndLinkBack) {
  ScreenHolder screen({80, 24, 0});
  screen->cursor().style = testing::fgStyle(5);
  ASSERT_TRUE(screen->manualStyleUpdate());
  ASSERT_TRUE(screen->startHyperlink(testing::bytes("https://r"), testing::bytes("r")));
  PageNode* before = cursorNode(*screen);
  // With no field named, the page is rebuilt without asking for more of anything. The cursor's
  // style and link are not held by a cell here, so copying cells alone would lose them.
  const auto rebuilt = screen->increaseCapacity(before, std::nullopt);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(*rebuilt, cursorNode(*screen));
  Page& page = (*rebuilt)->page;
  EXPECT_EQ(page.styles.get(page.memory, screen->cursor().style_id), testing::fgStyle(5));
  EXPECT_EQ(page.hyperlink_set.refCount(page.memory, screen->cursor().hyperlink_id), 1);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenHyperlink, ImplicitIdsCountUpAndAFailedStartUsesNone) {
  // Lets the test switch failure on and off while the screen is alive, so that creation succeeds
  // and just the chosen call fails.
  struct Switch : testing::CountingAllocator {
    bool failing = false;
    bool shouldFail(size_t) const override { return failing; }
  } alloc;
  {
    ScreenHolder screen({80, 24, 0}, alloc.get());
    alloc.failing = true;
    EXPECT_FALSE(screen->startHyperlink(testing::bytes("https://a"), std::nullopt));
    alloc.failing = false;
    EXPECT_EQ(screen->cursor().hyperlink, nullptr);
    EXPECT_EQ(screen->cursor().hyperlink_id, 0);
    ASSERT_TRUE(screen->startHyperlink(testing::bytes("https://a"), std::nullopt));
    // The failed start did not use up a number, so the first link that succeeds still gets 0.
    EXPECT_EQ(screen->cursor().hyperlink->implicit_id, 0u);
    ASSERT_TRUE(screen->startHyperlink(testing::bytes("https://b"), std::nullopt));
    EXPECT_EQ(screen->cursor().hyperlink->implicit_id, 1u);
    // Starting a second link ends the first, whose entry goes away because no cell was printed
    // with it.
    EXPECT_EQ(cursorNode(*screen)->page.hyperlink_set.living(), 1u);  // the first was ended
    screen->endHyperlink();
    screen->endHyperlink();  // nothing to end
    EXPECT_EQ(cursorNode(*screen)->page.hyperlink_set.living(), 0u);
    EXPECT_EQ(screenCheck(*screen), "ok");
  }
  EXPECT_EQ(alloc.liveBlocks(), 0u);
}

// Output that links word after word: the retired link's buffers take the
// next link's id and uri, so once warm nothing is allocated, whichever uri
// is longer, and the cursor always holds the link last started.
TEST(ScreenHyperlink, LinksStartedOneAfterAnotherAllocateNothingOnceWarm) {
  testing::CountingAllocator counting;
  {
    ScreenHolder screen({80, 24, 0}, counting.get());
    const std::span<const uint8_t> id = testing::bytes("word");
    // Warms up with the longest uri, once with an id and once without, so that later links can fit
    // in the buffers already made.
    ASSERT_TRUE(screen->startHyperlink(testing::bytes("file:///home/user/a-long-name"), id));
    ASSERT_TRUE(screen->startHyperlink(testing::bytes("file:///home/user/a-long-name"), std::nullopt));
    screen->endHyperlink();
    const size_t allocations = counting.allocations();
    for (const std::string_view uri : {"file:///a", "file:///home/user/a-long-name", "x"}) {
      ASSERT_TRUE(screen->startHyperlink(testing::bytes(uri), id));
      ASSERT_TRUE(screen->startHyperlink(testing::bytes(uri), std::nullopt));  // ends the first
      const CursorHyperlink& link = *screen->cursor().hyperlink;
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(link.uri.data), link.uri.len), uri);
      // The link before this one had an explicit id; a link built in its buffers must not keep
      // that flag.
      EXPECT_FALSE(link.explicit_id);
      screen->endHyperlink();
    }
    EXPECT_EQ(counting.allocations(), allocations);
    EXPECT_EQ(screenCheck(*screen), "ok");
  }
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(ScreenHyperlink, LinkFollowsTheCursorIntoTheNextPageUnderItsId) {
  ScreenHolder screen({80, 1000, 0});
  const auto first_rows = static_cast<uint16_t>(screen->pages().first()->page.size.rows);
  ASSERT_TRUE(screen->startHyperlink(testing::bytes("https://x"), testing::bytes("id-1")));
  // Puts the link on the current cell, which gives the first page a holder that stays behind when
  // the cursor moves on.
  ASSERT_TRUE(screen->cursorSetHyperlink());
  EXPECT_TRUE(screen->cursor().page_cell->hyperlink());
  EXPECT_TRUE(screen->cursor().page_row->hyperlink());
  PageNode* first = cursorNode(*screen);
  screen->cursorAbsolute(0, first_rows);
  PageNode* second = cursorNode(*screen);
  ASSERT_NE(first, second);
  ASSERT_NE(screen->cursor().hyperlink, nullptr);
  // The explicit id has to survive the move; otherwise the cells on either side of the boundary
  // would no longer count as one link.
  EXPECT_TRUE(screen->cursor().hyperlink->explicit_id);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(screen->cursor().hyperlink->id.data),
                             screen->cursor().hyperlink->id.len),
            "id-1");
  EXPECT_EQ(second->page.hyperlink_set.living(), 1u);
  EXPECT_EQ(first->page.hyperlink_set.living(), 1u);  // the printed cell's reference
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenHyperlink, LongUriGrowsTheStringSpace) {
  ScreenHolder screen({80, 24, 0});
  const uint32_t before = cursorNode(*screen)->page.capacity.string_bytes;
  // Three times the whole string space, so doubling it once would not be enough.
  const std::string uri(before * 3, 'u');
  ASSERT_TRUE(screen->startHyperlink(testing::bytes(uri), std::nullopt));
  EXPECT_GT(cursorNode(*screen)->page.capacity.string_bytes, before);
  EXPECT_EQ(screen->cursor().hyperlink->uri.len, uri.size());
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenHyperlink, ManyLinkedCellsGrowTheMap) {
  ScreenHolder screen({80, 24, 0});
  ASSERT_TRUE(screen->startHyperlink(testing::bytes("https://m"), std::nullopt));
  // Visits the 1920 cells row by row: i = 81 is column 1 of row 1.
  for (uint16_t i = 0; i < 80 * 24; ++i) {
    screen->cursorAbsolute(i % 80, i / 80);
    ASSERT_TRUE(screen->cursorSetHyperlink()) << i;
  }
  EXPECT_EQ(screenCheck(*screen), "ok");
  Page& page = cursorNode(*screen)->page;
  // One reference for each linked cell and one for the cursor, 1921 in all.
  EXPECT_EQ(page.hyperlink_set.refCount(page.memory, screen->cursor().hyperlink_id), 80 * 24 + 1);
}

TEST(ScreenHyperlink, AShortUriNeverGrowsTheStringSpace) {
  // Enough linked cells to fill the largest map a page can have: past that
  // point a cell stays unlinked, and the page must not grow for nothing.
  ScreenHolder screen({200, 300, 0});
  const uint32_t strings = cursorNode(*screen)->page.capacity.string_bytes;
  ASSERT_TRUE(screen->startHyperlink(testing::bytes("https://m"), std::nullopt));
  size_t unlinked = 0;
  for (uint16_t y = 0; y < 300; ++y) {
    for (uint16_t x = 0; x < 200; ++x) {
      screen->cursorAbsolute(x, y);
      // A refusal is expected here and counted, not treated as a failure.
      if (!screen->cursorSetHyperlink()) ++unlinked;
    }
  }
  EXPECT_GT(unlinked, 0u);
  // Looks at each page, since a growth in just one of them would be enough to break the rule.
  for (const PageNode* node = screen->pages().first(); node; node = node->next) {
    EXPECT_EQ(node->page.capacity.string_bytes, strings);
  }
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenGrapheme, AppendsGrowThePageAndStopAtTheBound) {
  ScreenHolder screen({80, 24, 0});
  const uint32_t before = cursorNode(*screen)->page.capacity.grapheme_bytes;
  // 320 cells with 8 added code points each, 2560 in all, which is more than the page's starting
  // grapheme space holds.
  for (uint16_t i = 0; i < 80 * 4; ++i) {
    screen->cursorAbsolute(i % 80, i / 80);
    printCell(*screen, 'e');
    // The cell is fetched through the cursor for each append, because the append before it may
    // have grown the page and moved its cells.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(screen->appendGrapheme(*screen->cursor().page_cell, 0x301));
  }
  Page& page = cursorNode(*screen)->page;
  EXPECT_GT(page.capacity.grapheme_bytes, before);
  EXPECT_EQ(page.getCell(0, 0).codepoint(), static_cast<uint32_t>('e'));
  // The first cell printed still has its 8 code points after the growths that followed.
  EXPECT_EQ(page.lookupGrapheme(page.getCell(0, 0))->size(), 8u);
  // The cursor's cell already holds 8, so 56 more reach the bound of 64. Appends past it still
  // report success and are dropped.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(screen->appendGrapheme(*screen->cursor().page_cell, 0x302));
  EXPECT_EQ(cursorNode(*screen)->page.lookupGrapheme(*screen->cursor().page_cell)->size(), 64u);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

}  // namespace
}  // namespace tvt
