/*
 * Runs delete commands against a small stored scene and checks which placements and images
 * survive. A table drives the first test: each row gets a new scene, one command is run on it, and
 * the survivors, the dirty flag, the log text and the tracked pins are compared with the row. The
 * second test places an image across two pages to check that row and cell hits follow the order of
 * pages rather than row numbers within a page.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kitty/image_storage.h"
#include "kitty_fixture.h"
#include "page/page_list_fixture.h"
#include "support/log_capture.h"

namespace tvt::kitty {
namespace {

using testing::makeImage;
using testing::place;
using testing::verifyText;

// Ten columns and five rows of 10 x 10 pixel cells. Images: 1 (20 x 20, two
// by two cells, number 5), 2 (10 x 30, one by three, number 5, newer), 3
// (30 x 10, three by one). Placements, named for the table below:
//   a  image 1, external 1, at (0,0)      cols 0-1 rows 0-1
//   b  image 1, internal 0, at (3,3) z 2  cols 3-4 rows 3-4
//   c  image 2, external 7, at (5,1)      col 5    rows 1-3
//   v  image 3, external 1, virtual
//   e  image 3, internal 1, at (8,4) z 5  cols 8-9 row 4
struct Fixture {
  // Images go in before placements, and image 2 after image 1 with the same number 5, which makes
  // it the one the newest-by-number case must pick.
  Fixture() : pages(Allocator()), storage(Allocator()) {
    EXPECT_TRUE(pages.init(10, 5, 0).has_value());
    const Allocator heap;
    EXPECT_TRUE(storage.addImage(pages, makeImage(heap, clock.clock(), 1, 20, 20, 5)));
    EXPECT_TRUE(storage.addImage(pages, makeImage(heap, clock.clock(), 2, 10, 30, 5)));
    EXPECT_TRUE(storage.addImage(pages, makeImage(heap, clock.clock(), 3, 30, 10)));
    add('a', {1, PlacementIdTag::External, 1}, Point{PointTag::Active, 0, 0});
    add('b', {1, PlacementIdTag::Internal, 0}, Point{PointTag::Active, 3, 3}, 2);
    add('c', {2, PlacementIdTag::External, 7}, Point{PointTag::Active, 5, 1});
    add('v', {3, PlacementIdTag::External, 1}, std::nullopt);
    add('e', {3, PlacementIdTag::Internal, 1}, Point{PointTag::Active, 8, 4}, 5);
    // Adding images and placements is not under test, so the flag is cleared here and a case sees
    // only what its own command sets.
    storage.dirty = false;
  }
  // Placements hold pins tracked by pages, so they are given back while pages is still alive.
  ~Fixture() { storage.deinit(pages); }

  // The order of the add calls fixes the letter order in remaining(), so the expected strings in
  // the table must be written in the order a, b, c, v, e.
  void add(char name, PlacementKey key, std::optional<Point> at, int32_t z = 0) {
    place(storage, pages, key, at, z);
    names.push_back({name, key});
  }

  std::string remaining() const {
    std::string out;
    for (const auto& [name, key] : names) {
      if (storage.placements().find(key)) out += name;
    }
    return out;
  }
  std::string images() const {
    std::string out;
    for (uint32_t id = 1; id <= 3; ++id) {
      if (storage.findImage(id)) out += std::to_string(id);
    }
    return out;
  }
  void run(const DeleteCommand& command, Pin cursor) {
    // The geometry must match the page size given to init: 100 x 50 pixels over 10 columns and 5
    // rows gives the 10 x 10 cells that the scene's spans assume.
    storage.deleteSelected(DeleteTarget{pages, CellGeometry{10, 5, 100, 50}, cursor}, command);
  }

  testing::SteppingClock clock;
  PageList pages;
  ImageStorage storage;
  std::vector<std::pair<char, PlacementKey>> names;
};

// One table row: the command to run, then the letters and ids expected to survive it, in the order
// remaining() and images() build them.
struct Case {
  const char* what;
  DeleteCommand command;
  const char* placements;
  const char* images;
  bool dirty;
  const char* log = "";
};

using S = DeleteSelector;

// Command values run selector, free data, image id, number, placement id, x, y, z. Coordinates
// count from 1, so cell 2,2 is column 1, row 1, inside a. Column 10 is index 9, which removes e,
// whose third column is cut off at the screen edge. An image is freed only when nothing places it:
// z 0 with data removes a and c, frees image 2, but keeps image 1 for b. A valid command that hits
// nothing still sets dirty; a rejected position or unknown number does not.
const Case kCases[] = {
    {"a keeps virtual and data", {S::All}, "v", "123", true},
    {"A frees images left unplaced", {S::All, true}, "v", "3", true},
    {"id every placement", {S::Id, false, 1}, "cve", "123", true},
    {"id with data", {S::Id, true, 1}, "cve", "23", true},
    {"id one external placement", {S::Id, false, 1, 0, 1}, "bcve", "123", true},
    {"id virtual included", {S::Id, true, 3}, "abc", "12", true},
    {"id missing placement", {S::Id, false, 2, 0, 3}, "abcve", "123", true},
    {"newest by number", {S::Newest, true, 0, 5}, "abve", "13", true},
    {"newest unknown number", {S::Newest, true, 0, 99}, "abcve", "123", false},
    {"intersect cursor", {S::IntersectCursor}, "abve", "123", true},
    {"animation frames", {S::AnimationFrames, true}, "abcve", "123", false},
    {"cell inside", {S::IntersectCell, false, 0, 0, 0, 2, 2}, "bcve", "123", true},
    {"cell right of an image", {S::IntersectCell, false, 0, 0, 0, 3, 2}, "abcve", "123", true},
    {"cell left of a middle row", {S::IntersectCell, false, 0, 0, 0, 5, 3}, "abcve", "123", true},
    {"cell x zero", {S::IntersectCell, false, 0, 0, 0, 0, 2}, "abcve", "123", false,
     "delete intersect cell coords must be at least 1"},
    {"cell beyond 65536", {S::IntersectCell, false, 0, 0, 0, 70000, 1}, "abcve", "123", false},
    {"cell outside the active area", {S::IntersectCell, false, 0, 0, 0, 1, 6}, "abcve", "123", false},
    {"cell z matching", {S::IntersectCellZ, true, 0, 0, 0, 5, 5, 2}, "acve", "123", true},
    {"cell z other", {S::IntersectCellZ, false, 0, 0, 0, 5, 5, 0}, "abcve", "123", true},
    {"range", {S::Range, true, 0, 0, 0, 1, 2}, "ve", "3", true},
    {"range x zero", {S::Range, false, 0, 0, 0, 0, 2}, "abcve", "123", false,
     "delete range values must be greater than zero"},
    {"range x above y", {S::Range, false, 0, 0, 0, 3, 2}, "abcve", "123", false,
     "delete range 'x' (3) must be less than or equal to 'y' (2)"},
    {"column", {S::Column, false, 0, 0, 0, 6}, "abve", "123", true},
    {"column clamped to the last", {S::Column, false, 0, 0, 0, 10}, "abcv", "123", true},
    {"column zero", {S::Column, false, 0, 0, 0, 0}, "abcve", "123", false,
     "delete column must be greater than zero"},
    {"row", {S::Row, false, 0, 0, 0, 0, 4}, "ave", "123", true},
    {"row zero", {S::Row, false, 0, 0, 0, 0, 0}, "abcve", "123", false, "delete row must be greater than zero"},
    {"row outside the active area", {S::Row, false, 0, 0, 0, 0, 6}, "abcve", "123", false},
    {"z", {S::Z, true, 0, 0, 0, 0, 0, 0}, "bve", "13", true},
    {"z of no virtual", {S::Z, false, 0, 0, 0, 0, 0, 5}, "abcv", "123", true},
};

TEST(ImageDelete, EverySelectorOverThreeImages) {
  for (const Case& c : kCases) {
    // A new scene for each row keeps one command's deletions from reaching the next.
    Fixture fixture;
    testing::LogCapture log;
    // Column 5, row 2 is the middle cell of c, so the cursor case removes c alone.
    const Pin cursor = fixture.pages.pin(Point{PointTag::Active, 5, 2}).value();
    fixture.run(c.command, cursor);
    EXPECT_EQ(fixture.remaining(), c.placements) << c.what;
    EXPECT_EQ(fixture.images(), c.images) << c.what;
    EXPECT_EQ(fixture.storage.dirty, c.dirty) << c.what;
    EXPECT_EQ(log.joined(), c.log) << c.what;
    // One pin belongs to the viewport and each placement with a position adds one; the virtual v
    // has none. For "abcve" that is 1 + 5 - 1 = 5, so a deleted placement that kept its pin would
    // show up here.
    EXPECT_EQ(fixture.pages.trackedPinCount(), 1 + std::string(c.placements).size() - (std::string(c.placements).find('v') != std::string::npos)) << c.what;
    EXPECT_EQ(verifyText(fixture.pages), "ok") << c.what;
  }
}

// A placement whose rows run across the boundary between two pages.
TEST(ImageDelete, RowAndCellIntersectionFollowPageListOrder) {
  testing::SteppingClock clock;
  PageList pages{Allocator()};
  ASSERT_TRUE(pages.init(80, 1000, 0).has_value());
  // Without a second page the placement below could not cross a boundary and the test would prove
  // nothing.
  ASSERT_NE(pages.first(), pages.last());
  const uint32_t first_page_rows = pages.first()->page.size.rows;
  ImageStorage storage{Allocator()};
  ASSERT_TRUE(storage.addImage(pages, makeImage(Allocator(), clock.clock(), 1, 10, 30)));
  const PlacementKey key{1, PlacementIdTag::External, 1};
  const CellGeometry geometry{80, 1000, 800, 10000};  // cells of 10 x 10
  // The first pass deletes only the placement, not the image data, so the second pass can place
  // image 1 again under the same key.
  for (const bool by_row : {true, false}) {
    // With N rows in the first page, the three-row image covers rows N-1, N and N+1. Its top is
    // the last row of the first page and its bottom is row 1 of the last page, so the bottom y is
    // smaller than the top y.
    place(storage, pages, key, Point{PointTag::Active, 4, first_page_rows - 1});
    const auto rect = storage.findPlacement(key)->rect(*storage.findImage(1), geometry);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->top_left.node, pages.first());
    EXPECT_EQ(rect->bottom_right.node, pages.last());
    EXPECT_EQ(rect->bottom_right.y, 1);
    // y counts from 1, so N-1 means row N-2, just above the placement, which must survive.
    DeleteCommand above{by_row ? S::Row : S::IntersectCell, false, 0, 0, 0, 5, first_page_rows - 1};
    storage.deleteSelected(DeleteTarget{pages, geometry, Pin{}}, above);
    EXPECT_NE(storage.findPlacement(key), nullptr);
    DeleteCommand inside = above;
    // N+2 means row N+1, the placement's bottom row on the second page.
    inside.y = first_page_rows + 2;
    storage.deleteSelected(DeleteTarget{pages, geometry, Pin{}}, inside);
    EXPECT_EQ(storage.findPlacement(key), nullptr) << by_row;
  }
  EXPECT_EQ(verifyText(pages), "ok");
  storage.deinit(pages);
}

}  // namespace
}  // namespace tvt::kitty
