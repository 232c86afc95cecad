// The read-only kitty graphics entry points over images and placements put
// into a terminal's store, read back through the C interface.
#include <gtest/gtest.h>

#include <map>

#include "kitty/kitty_fixture.h"
#include "terminal/terminal_handle.h"
#include "tvt/tvt.h"

namespace {

using tvt::kitty::PlacementIdTag;
using tvt::kitty::PlacementKey;

// Shared by the stored image and its three placements; ImagesById uses 8 as an id that is not in
// the store.
constexpr uint32_t kImage = 7;

// Gives each test a fresh 80x24 terminal with one 20x10 pixel image and three placements of it: z
// 5 at column 2, row 3; z -5 with no position; z -2000000000 at the origin, scaled and cropped.
// The z values differ, so moveTo can pick a placement by z alone. The store pointer is obtained
// from the terminal and is not freed here, while the iterator is created and freed by the fixture.
class KittyGraphicsCapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{80, 24, 100000}), TVT_SUCCESS);
    // The size stays the same; the call is needed for the cell size of 10x20 pixels, which
    // creation does not take. The geometry tests rest on it: a 20x10 pixel image covers 2 columns
    // and 1 row.
    ASSERT_EQ(tvt_terminal_resize(term_, 80, 24, 10, 20), TVT_SUCCESS);
    tvt::Screen& screen = tvt::TerminalHandle::from(term_)->terminal().screen();
    auto& images = screen.images();
    ASSERT_TRUE(images.addImage(screen.pages(), tvt::testing::makeImage(screen.allocator(), clock_.clock(), kImage, 20, 10)));
    tvt::testing::place(images, screen.pages(), {kImage, PlacementIdTag::External, 1},
                        tvt::Point{tvt::PointTag::Active, 2, 3}, 5);
    // Without a point the placement is not anchored to a cell, and the interface reports it as
    // virtual.
    tvt::testing::place(images, screen.pages(), {kImage, PlacementIdTag::External, 2}, std::nullopt, -5);
    // An internal id is not shown to the host: this placement reads back as id 0, not 3, as
    // LayersFilterTheIteration expects.
    tvt::kitty::Placement* scaled = tvt::testing::place(images, screen.pages(), {kImage, PlacementIdTag::Internal, 3},
                                                        tvt::Point{tvt::PointTag::Active, 0, 0}, -2000000000);
    scaled->columns = 4;
    // The zero width and height mean the rest of the image from the offset: 20 - 15 = 5 pixels
    // wide and 10 - 4 = 6 high.
    scaled->source = {15, 4, 0, 0};
    ASSERT_EQ(tvt_terminal_get(term_, TVT_TERMINAL_DATA_KITTY_GRAPHICS, &store_), TVT_SUCCESS);
    ASSERT_EQ(tvt_kitty_graphics_placement_iterator_new(nullptr, &it_), TVT_SUCCESS);
  }
  void TearDown() override {
    tvt_kitty_graphics_placement_iterator_free(it_);
    tvt_terminal_free(term_);
  }

  // Placement id to z of every placement the layer passes.
  std::map<uint32_t, int32_t> placementsOn(int32_t layer) {
    // The layer has to be set before the iterator is filled from the store, since the filter is
    // kept in the iterator.
    EXPECT_EQ(tvt_kitty_graphics_placement_iterator_set(it_, TVT_KITTY_PLACEMENT_ITERATOR_OPT_LAYER, &layer),
              TVT_SUCCESS);
    EXPECT_EQ(tvt_kitty_graphics_get(store_, TVT_KITTY_GRAPHICS_DATA_PLACEMENT_ITERATOR, &it_), TVT_SUCCESS);
    // Keyed by id, so the order of iteration does not matter to the comparison. Two placements
    // reporting the same id would merge into one entry; the fixture's report 0, 1 and 2.
    std::map<uint32_t, int32_t> found;
    while (tvt_kitty_graphics_placement_next(it_)) {
      // Not 0, because 0 is a real answer here and has to be seen to come from the call.
      uint32_t id = 99;
      int32_t z = 0;
      EXPECT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_PLACEMENT_ID, &id), TVT_SUCCESS);
      EXPECT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_Z, &z), TVT_SUCCESS);
      found[id] = z;
    }
    return found;
  }
  // Moves the iterator onto the placement with z.
  void moveTo(int32_t z) {
    // Filling the iterator again starts it from the beginning, so moveTo works wherever the
    // iterator stood. It keeps to the layer currently set, and a placement outside that layer
    // would not be found.
    ASSERT_EQ(tvt_kitty_graphics_get(store_, TVT_KITTY_GRAPHICS_DATA_PLACEMENT_ITERATOR, &it_), TVT_SUCCESS);
    while (tvt_kitty_graphics_placement_next(it_)) {
      int32_t at = 0;
      ASSERT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_Z, &at), TVT_SUCCESS);
      if (at == z) return;
    }
    // This fails the test but returns only from moveTo; the caller's next statements still run,
    // with the iterator past its end.
    FAIL() << "no placement with z " << z;
  }
  const TvtKittyGraphicsImage* image() { return tvt_kitty_graphics_image(store_, kImage); }

  tvt::testing::SteppingClock clock_;
  TvtTerminal* term_ = nullptr;
  const TvtKittyGraphics* store_ = nullptr;
  TvtKittyGraphicsPlacementIterator* it_ = nullptr;
};

TEST_F(KittyGraphicsCapiTest, ImagesById) {
  EXPECT_EQ(tvt_kitty_graphics_image(store_, 8), nullptr);
  const TvtKittyGraphicsImage* img = image();
  ASSERT_NE(img, nullptr);
  uint32_t id = 0, width = 0, height = 0, format = 9;
  uint64_t len = 0;
  const uint8_t* data = nullptr;
  const TvtKittyGraphicsImageData keys[] = {TVT_KITTY_IMAGE_DATA_ID, TVT_KITTY_IMAGE_DATA_WIDTH,
                                            TVT_KITTY_IMAGE_DATA_HEIGHT, TVT_KITTY_IMAGE_DATA_FORMAT,
                                            TVT_KITTY_IMAGE_DATA_DATA_LEN, TVT_KITTY_IMAGE_DATA_DATA_PTR};
  // Paired with keys by position. The void pointers hide the types, so each variable must have the
  // width its key writes: 32 bits for the first four, 64 for the length, and a pointer for the
  // data.
  void* outs[] = {&id, &width, &height, &format, &len, &data};
  size_t index = 0;
  ASSERT_EQ(tvt_kitty_graphics_image_get_multi(img, 6, keys, outs, &index), TVT_SUCCESS);
  EXPECT_EQ(id, kImage);
  EXPECT_EQ(width, 20u);
  EXPECT_EQ(height, 10u);
  EXPECT_EQ(format, 1u);  // RGBA
  // 20 * 10 pixels at 4 bytes each. Index 799 below is therefore the last byte of the image.
  EXPECT_EQ(len, 800u);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[799], 0x7f);
  EXPECT_EQ(tvt_kitty_graphics_image_get(img, TVT_KITTY_IMAGE_DATA_INVALID, &id), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_kitty_graphics_image_get(nullptr, TVT_KITTY_IMAGE_DATA_ID, &id), TVT_INVALID_VALUE);
}

TEST_F(KittyGraphicsCapiTest, LayersFilterTheIteration) {
  // The three single-layer results below split this set with no overlap: -2000000000 falls below
  // the background, -5 between background and text, and 5 above the text.
  EXPECT_EQ(placementsOn(TVT_KITTY_PLACEMENT_LAYER_ALL), (std::map<uint32_t, int32_t>{{0, -2000000000}, {1, 5}, {2, -5}}));
  EXPECT_EQ(placementsOn(TVT_KITTY_PLACEMENT_LAYER_BELOW_BACKGROUND), (std::map<uint32_t, int32_t>{{0, -2000000000}}));
  EXPECT_EQ(placementsOn(TVT_KITTY_PLACEMENT_LAYER_BELOW_TEXT), (std::map<uint32_t, int32_t>{{2, -5}}));
  EXPECT_EQ(placementsOn(TVT_KITTY_PLACEMENT_LAYER_ABOVE_TEXT), (std::map<uint32_t, int32_t>{{1, 5}}));
  // Neither an unknown layer number nor a missing value is accepted in place of a layer.
  const int32_t bad = 4;
  EXPECT_EQ(tvt_kitty_graphics_placement_iterator_set(it_, TVT_KITTY_PLACEMENT_ITERATOR_OPT_LAYER, &bad),
            TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_kitty_graphics_placement_iterator_set(it_, TVT_KITTY_PLACEMENT_ITERATOR_OPT_LAYER, nullptr),
            TVT_INVALID_VALUE);
}

TEST_F(KittyGraphicsCapiTest, NoCurrentPlacementBeforeNextAndAfterTheEnd) {
  uint32_t id = 0;
  // The iterator exists but has not been filled from the store yet. Filling it, as the next lines
  // do, is not enough either: it stands before the first placement until next returns true.
  EXPECT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_IMAGE_ID, &id), TVT_INVALID_VALUE);
  ASSERT_EQ(tvt_kitty_graphics_get(store_, TVT_KITTY_GRAPHICS_DATA_PLACEMENT_ITERATOR, &it_), TVT_SUCCESS);
  EXPECT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_IMAGE_ID, &id), TVT_INVALID_VALUE);
  ASSERT_TRUE(tvt_kitty_graphics_placement_next(it_));
  EXPECT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_IMAGE_ID, &id), TVT_SUCCESS);
  EXPECT_EQ(id, kImage);
  // Once next has returned false there is no current placement, and the last one can no longer be
  // read.
  while (tvt_kitty_graphics_placement_next(it_)) {
  }
  EXPECT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_IMAGE_ID, &id), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_kitty_graphics_get(store_, TVT_KITTY_GRAPHICS_DATA_INVALID, &it_), TVT_INVALID_VALUE);
  // The output argument is also an input: the call fills an iterator made beforehand and does not
  // create one, so a null iterator is refused.
  TvtKittyGraphicsPlacementIterator* none = nullptr;
  EXPECT_EQ(tvt_kitty_graphics_get(store_, TVT_KITTY_GRAPHICS_DATA_PLACEMENT_ITERATOR, &none), TVT_INVALID_VALUE);
}

TEST_F(KittyGraphicsCapiTest, GeometryOfAPlacementAtItsNaturalSize) {
  moveTo(5);
  uint32_t w = 0, h = 0;
  ASSERT_EQ(tvt_kitty_graphics_placement_pixel_size(it_, image(), term_, &w, &h), TVT_SUCCESS);
  EXPECT_EQ(w, 20u);
  EXPECT_EQ(h, 10u);
  ASSERT_EQ(tvt_kitty_graphics_placement_grid_size(it_, image(), term_, &w, &h), TVT_SUCCESS);
  // Partly covered cells count as whole ones: 20 px over 10 px columns is 2, and 10 px over a 20
  // px row rounds up to 1.
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 1u);
  int32_t col = -1, row = -1;
  ASSERT_EQ(tvt_kitty_graphics_placement_viewport_pos(it_, image(), term_, &col, &row), TVT_SUCCESS);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 3);
  TvtSelection cells{};
  ASSERT_EQ(tvt_kitty_graphics_placement_grid_ref(it_, image(), term_, &cells), TVT_SUCCESS);
  EXPECT_EQ(cells.size, 64u);
  EXPECT_TRUE(cells.rectangle);
  EXPECT_EQ(cells.start.size, 24u);
  TvtPointCoordinate start{}, end{};
  ASSERT_EQ(tvt_terminal_point_from_grid_ref(term_, &cells.start, TVT_POINT_TAG_ACTIVE, &start), TVT_SUCCESS);
  // The end is the last cell covered, not one past it: column 2 + 2 - 1 = 3 and row 3 + 1 - 1 = 3.
  ASSERT_EQ(tvt_terminal_point_from_grid_ref(term_, &cells.end, TVT_POINT_TAG_ACTIVE, &end), TVT_SUCCESS);
  EXPECT_EQ(start.x, 2);
  EXPECT_EQ(start.y, 3u);
  EXPECT_EQ(end.x, 3);
  EXPECT_EQ(end.y, 3u);
}

TEST_F(KittyGraphicsCapiTest, ColumnsScaleTheHeightByTheSourceAspect) {
  moveTo(-2000000000);
  TvtKittyGraphicsPlacementRenderInfo info{};
  // One byte short of the struct's 56. The caller has to fill in size before the call, and a
  // smaller struct is refused.
  info.size = 55;
  EXPECT_EQ(tvt_kitty_graphics_placement_render_info(it_, image(), term_, &info), TVT_INVALID_VALUE);
  info.size = sizeof(info);
  ASSERT_EQ(sizeof(info), 56u);
  ASSERT_EQ(tvt_kitty_graphics_placement_render_info(it_, image(), term_, &info), TVT_SUCCESS);
  // 4 columns of 10 px, and the image's 2:1 aspect for the height.
  EXPECT_EQ(info.pixel_width, 40u);
  // 40 * 10 / 20 = 20, from the whole image. The 5x6 cropped source would have given 40 * 6 / 5 =
  // 48, so the crop does not affect the scaling.
  EXPECT_EQ(info.pixel_height, 20u);
  EXPECT_EQ(info.grid_columns, 4u);
  EXPECT_TRUE(info.visible);
  EXPECT_EQ(info.viewport_col, 0);
  EXPECT_EQ(info.viewport_row, 0);
  EXPECT_EQ(info.source_x, 15u);
  EXPECT_EQ(info.source_y, 4u);
  EXPECT_EQ(info.source_width, 5u);
  EXPECT_EQ(info.source_height, 6u);
  uint32_t x = 0, y = 0, w = 0, h = 0;
  // The separate call needs no terminal and has to agree with the source fields of the render
  // info.
  ASSERT_EQ(tvt_kitty_graphics_placement_source_rect(it_, image(), &x, &y, &w, &h), TVT_SUCCESS);
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 6u);
}

TEST_F(KittyGraphicsCapiTest, VirtualPlacementsAreNotOnTheScreen) {
  moveTo(-5);
  bool is_virtual = false;
  ASSERT_EQ(tvt_kitty_graphics_placement_get(it_, TVT_KITTY_PLACEMENT_DATA_IS_VIRTUAL, &is_virtual), TVT_SUCCESS);
  EXPECT_TRUE(is_virtual);
  TvtSelection cells{};
  // The placement exists and can be read, it just has no cells of its own, hence TVT_NO_VALUE and
  // not TVT_INVALID_VALUE.
  EXPECT_EQ(tvt_kitty_graphics_placement_grid_ref(it_, image(), term_, &cells), TVT_NO_VALUE);
  int32_t col = 0, row = 0;
  EXPECT_EQ(tvt_kitty_graphics_placement_viewport_pos(it_, image(), term_, &col, &row), TVT_NO_VALUE);
}

TEST_F(KittyGraphicsCapiTest, PlacementsScrolledOutOfTheViewport) {
  // The cursor starts on row 0, so 23 line feeds take it to the bottom and the other 7 scroll. The
  // image on row 3 ends up 4 rows above the viewport, and it is only 1 row high.
  for (int i = 0; i < 30; ++i) tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>("\r\n"), 2);
  moveTo(5);
  int32_t col = 0, row = 0;
  EXPECT_EQ(tvt_kitty_graphics_placement_viewport_pos(it_, image(), term_, &col, &row), TVT_NO_VALUE);
  // The iterator is not moved: the same current placement gains a position because the viewport
  // now shows the top of the history, where row 3 is still row 3.
  tvt_terminal_scroll_viewport(term_, {TVT_SCROLL_VIEWPORT_TOP, {}});
  ASSERT_EQ(tvt_kitty_graphics_placement_viewport_pos(it_, image(), term_, &col, &row), TVT_SUCCESS);
  EXPECT_EQ(row, 3);
}

}  // namespace
