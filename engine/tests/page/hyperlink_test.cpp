/*
 * Tests hyperlinks stored inside a page: strings in a chunked area, links in a reference-counted
 * set, and a map from cells to link ids. A test first copies strings into the page, then adds the
 * link to the set to get an id holding one reference, then gives that reference to a cell. Free
 * chunks and reference counts are compared before and after to catch anything leaked or released
 * twice.
 */
#include <gtest/gtest.h>

#include <string>

#include "page/hyperlink_set.h"
#include "page_fixture.h"

namespace tvt {
namespace {

using testing::pageString;
using testing::textOf;

class HyperlinkTest : public ::testing::Test {
 protected:
  // Must be declared before page_, which is a reference into it.
  testing::PageBuffer buffer_{kStandardCapacity};
  Page& page_ = buffer_.page;

  // Each call copies both strings into the page, even if the same link exists. The chunks belong
  // to the returned value until add() takes them over or freeStrings() returns them.
  Hyperlink link(std::string_view id, std::string_view uri) {
    return Hyperlink::withExplicitId(pageString(page_, id), pageString(page_, uri));
  }
  Hyperlink implicitLink(uint32_t number, std::string_view uri) {
    return Hyperlink::withImplicitId(number, pageString(page_, uri));
  }
  // Every success adds one reference, also when an equal link is already present.
  Expected<uint16_t, SetError> add(const Hyperlink& l) {
    return page_.hyperlink_set.add(page_.memory, l, page_.hyperlinkContext());
  }
  uint64_t freeStrings() const { return page_.string_alloc.freeChunks(page_.memory); }
};

TEST_F(HyperlinkTest, EqualityCases) {
  struct Case {
    Hyperlink a;
    Hyperlink b;
    bool equal;
  };
  const Case cases[] = {
      {link("a", "bc"), link("ab", "c"), false},
      {link("id", "http://x"), link("id", "http://x"), true},
      {link("id", "http://x"), link("id", "http://y"), false},
      {implicitLink(4, "http://x"), implicitLink(4, "http://x"), true},
      {implicitLink(4, "http://x"), implicitLink(5, "http://x"), false},
      {link("", "http://x"), implicitLink(0, "http://x"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.eql(page_.memory, c.b, page_.memory), c.equal)
        << textOf(page_, c.a.explicit_id) << "/" << textOf(page_, c.a.uri);
  }
}

TEST_F(HyperlinkTest, SplitBetweenIdAndUriHashesTheSame) {
  // The hash does not see where the id ends, so such links collide and are told apart by equality
  // alone. The kind of id does change the hash.
  EXPECT_EQ(link("a", "bc").hash(page_.memory), link("ab", "c").hash(page_.memory));
  EXPECT_NE(link("a", "bc").hash(page_.memory), implicitLink(0, "bc").hash(page_.memory));
}

TEST_F(HyperlinkTest, StandardSetHandsOutTwoIds) {
  EXPECT_EQ(add(link("1", "u")).value(), 1);
  EXPECT_EQ(add(link("2", "u")).value(), 2);
  const Expected<uint16_t, SetError> third = add(link("3", "u"));
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error(), SetError::OutOfMemory);
}

TEST_F(HyperlinkTest, AddingATwinGivesBackTheCopiedStrings) {
  const uint16_t id = add(link("x", "http://example.com/")).value();
  // Measured after the first add, so the second link's copies must be gone again for the counts to
  // match.
  const uint64_t before = freeStrings();
  EXPECT_EQ(add(link("x", "http://example.com/")).value(), id);
  EXPECT_EQ(freeStrings(), before);
  EXPECT_EQ(page_.hyperlink_set.refCount(page_.memory, id), 2);
}

TEST_F(HyperlinkTest, TrimmingADeadLinkFreesItsStrings) {
  const uint64_t empty = freeStrings();
  const uint16_t id = add(link("x", std::string(40, 'u'))).value();
  // Chunks hold 32 bytes: one for "x" and two for the 40-byte URI.
  EXPECT_EQ(freeStrings(), empty - 3);
  page_.hyperlink_set.release(page_.memory, id);
  // The dead link's id 1 is reused and its three chunks come back, so only the one chunk for "v"
  // remains taken.
  EXPECT_EQ(add(implicitLink(1, "v")).value(), 1);
  EXPECT_EQ(freeStrings(), empty - 1);
}

TEST_F(HyperlinkTest, UriOf33BytesTakesTwoChunks) {
  const uint64_t empty = freeStrings();
  const Hyperlink l = implicitLink(0, std::string(33, 'u'));
  EXPECT_EQ(freeStrings(), empty - 2);
  // This link never entered the set, so its strings have to be freed directly.
  l.freeStrings(page_);
  EXPECT_EQ(freeStrings(), empty);
}

TEST_F(HyperlinkTest, DupeCopiesStringsIntoAnotherPage) {
  testing::PageBuffer other(kStandardCapacity);
  const Hyperlink source = link("id", "http://x/");
  const Expected<Hyperlink, PageError> copy = source.dupe(page_, other.page);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(textOf(other.page, copy->uri), "http://x/");
  EXPECT_EQ(textOf(other.page, copy->explicit_id), "id");
  // The offsets refer to different pages, so each side is given with its own memory.
  EXPECT_TRUE(copy->eql(other.page.memory, source, page_.memory));
  // Looking the source up in the other page's set compares across pages.
  const uint16_t id = other.page.hyperlink_set.add(other.page.memory, *copy, other.page.hyperlinkContext()).value();
  // The context names page_ as the home of the key's strings, while the stored links are read from
  // the other page.
  EXPECT_EQ(other.page.hyperlink_set.lookup(other.page.memory, source, other.page.hyperlinkContext(&page_)), id);
  EXPECT_EQ(source.dupe(page_, page_)->uri, source.uri) << "same page: unchanged";
}

TEST_F(HyperlinkTest, DupeGivesTheUriBackWhenTheIdDoesNotFit) {
  testing::PageBuffer other(kStandardCapacity);
  ASSERT_TRUE(other.page.string_alloc.alloc(other.page.memory, 62).has_value());  // two chunks left
  const uint64_t empty = other.page.string_alloc.freeChunks(other.page.memory);
  // The URI needs one chunk and the 40-byte id needs two, three in total where two are free. The
  // string that fitted must be returned when the other fails.
  const Hyperlink source = link(std::string(40, 'i'), "http://x/");
  const Expected<Hyperlink, PageError> copy = source.dupe(page_, other.page);
  ASSERT_FALSE(copy.has_value());
  EXPECT_EQ(other.page.string_alloc.freeChunks(other.page.memory), empty);
}

TEST_F(HyperlinkTest, CellSetToItsOwnIdKeepsTheCount) {
  Row& row = page_.getRow(0);
  Cell& cell = page_.getCells(row)[0];
  const uint16_t id = add(link("x", "u")).value();  // the reference the cell takes
  ASSERT_TRUE(page_.setHyperlink(row, cell, id).has_value());
  page_.hyperlink_set.use(page_.memory, id);  // a caller reusing the id
  // The count is 2 at this point, one held by the cell and one brought by the caller. Since the
  // cell already has this id, the surplus is dropped and 1 remains.
  ASSERT_TRUE(page_.setHyperlink(row, cell, id).has_value());
  EXPECT_EQ(page_.hyperlink_set.refCount(page_.memory, id), 1);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(HyperlinkTest, SettingAnotherIdReleasesTheOldOne) {
  Row& row = page_.getRow(0);
  Cell& cell = page_.getCells(row)[0];
  const uint16_t a = add(link("a", "u")).value();
  const uint16_t b = add(link("b", "u")).value();
  ASSERT_TRUE(page_.setHyperlink(row, cell, a).has_value());
  // Replacing the id releases the cell's reference to a and takes over the one that add() returned
  // for b.
  ASSERT_TRUE(page_.setHyperlink(row, cell, b).has_value());
  EXPECT_EQ(page_.hyperlink_set.refCount(page_.memory, a), 0);
  EXPECT_EQ(page_.hyperlink_set.living(), 1u);
  EXPECT_EQ(page_.lookupHyperlink(cell), b);
  page_.clearHyperlink(cell);
  EXPECT_FALSE(cell.hyperlink());
  EXPECT_EQ(page_.hyperlink_set.living(), 0u);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

// The standard map has 128 slots and takes links on three quarters of them.
TEST_F(HyperlinkTest, FullMapOnlyUpdatesExistingEntries) {
  const uint16_t id = add(implicitLink(1, "u")).value();
  Row& row = page_.getRow(0);
  // 128 * 3 / 4 = 96 entries, so cells 0 to 95 fill the map. The reference from add() covers cell
  // 0, and each later cell gets its own from use(), for a final count of 96.
  for (uint16_t x = 0; x < 96; ++x) {
    ASSERT_TRUE(page_.setHyperlink(row, page_.getCells(row)[x], id).has_value()) << x;
    if (x > 0) page_.hyperlink_set.use(page_.memory, id);
  }
  EXPECT_TRUE(page_.hyperlink_map.full(page_.memory));
  // No use() comes before this call because it is expected to fail; an extra reference would
  // belong to no cell and upset the count.
  EXPECT_FALSE(page_.setHyperlink(row, page_.getCells(row)[96], id).has_value());
  EXPECT_FALSE(page_.getCells(row)[96].hyperlink());
  page_.hyperlink_set.use(page_.memory, id);
  // Cell 5 already has an entry, so no room is needed, and the reference just added is given up
  // again.
  EXPECT_TRUE(page_.setHyperlink(row, page_.getCells(row)[5], id).has_value());
  EXPECT_EQ(testing::verifyText(page_), "ok");
  // A cleared cell makes room for one more.
  page_.clearHyperlink(page_.getCells(row)[7]);
  page_.hyperlink_set.use(page_.memory, id);
  EXPECT_TRUE(page_.setHyperlink(row, page_.getCells(row)[96], id).has_value());
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

}  // namespace
}  // namespace tvt
