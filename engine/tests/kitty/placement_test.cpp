/*
 * Checks how a placement turns into a size in cells and into a rectangle of pins in the page list.
 * Requested columns and rows win; otherwise the size comes from the pixels of the image or its
 * source rectangle, divided by the cell size from the geometry.
 */
#include "kitty/placement.h"

#include <gtest/gtest.h>

#include "page/page_list.h"

namespace tvt::kitty {
namespace {

struct GridCase {
  const char* what;
  uint32_t columns, rows, x_offset, y_offset, source_width, source_height;
  CellGeometry geometry;
  GridSize expected;
};

TEST(PlacementGrid, SizeFromRequestOrPixels) {
  // Cells are 10x20 pixels (800/80 and 480/24), so the 20x40 image takes 2x2. An offset of 1 makes
  // 21 pixels, hence 3 columns. 4 columns double the width to 40 and the height to 80, hence 4
  // rows.
  const CellGeometry cells10x20{80, 24, 800, 480};
  const GridCase cases[] = {
      {"both given", 7, 3, 0, 0, 0, 0, cells10x20, {7, 3}},
      {"from pixels", 0, 0, 0, 0, 0, 0, cells10x20, {2, 2}},
      {"offset adds a column", 0, 0, 1, 0, 0, 0, cells10x20, {3, 2}},
      {"columns given keep the aspect", 4, 0, 0, 0, 0, 0, cells10x20, {4, 4}},
      {"rows given keep the aspect", 0, 1, 0, 0, 0, 0, cells10x20, {1, 1}},
      {"source rectangle", 0, 0, 0, 0, 5, 5, cells10x20, {1, 1}},
      {"pixel size unset", 0, 0, 0, 0, 0, 0, {80, 24, 0, 0}, {0, 0}},
  };
  Image image;
  image.width = 20;
  image.height = 40;
  for (const GridCase& c : cases) {
    Placement placement;
    placement.columns = c.columns;
    placement.rows = c.rows;
    placement.x_offset = c.x_offset;
    placement.y_offset = c.y_offset;
    placement.source.width = c.source_width;
    placement.source.height = c.source_height;
    EXPECT_EQ(placement.gridSize(image, c.geometry), c.expected) << c.what;
  }
}

TEST(PlacementRect, ClampsToTheLastColumnAndRow) {
  PageList pages{Allocator()};
  ASSERT_TRUE(pages.init(10, 5, 0).has_value());
  auto tracked = pages.trackPin(pages.pin(Point{PointTag::Active, 7, 3}).value());
  ASSERT_TRUE(tracked);
  Placement placement;
  placement.pin = tracked.value();
  placement.columns = 5;
  placement.rows = 4;
  // 5 columns from column 7 would end at 11, and 4 rows from row 3 at 6; they are clamped to 9 and
  // 4.
  const auto rect = placement.rect(Image{}, CellGeometry{10, 5, 100, 50});
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->top_left, (Pin{pages.first(), 3, 7}));
  EXPECT_EQ(rect->bottom_right, (Pin{pages.first(), 4, 9}));
  placement.pin = nullptr;
  EXPECT_FALSE(placement.rect(Image{}, CellGeometry{10, 5, 100, 50}));
  pages.untrackPin(tracked.value());
}

}  // namespace
}  // namespace tvt::kitty
