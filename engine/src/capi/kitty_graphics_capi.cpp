// Read-only entry points over a screen's kitty image store: images by id, a
// placement iterator with a layer filter, and each placement's geometry.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "capi/get_multi.h"
#include "capi/grid_ref_resolve.h"
#include "capi/object_life.h"
#include "capi/put_value.h"
#include "capi/terminal_handle_access.h"
#include "kitty/image_storage.h"
#include "tvt/kitty_graphics.h"

using tvt::capi::putValue;
using tvt::kitty::Image;
using tvt::kitty::ImageStorage;
using tvt::kitty::Placement;
using tvt::kitty::PlacementKey;

// Hosts check the record's size against this.
static_assert(sizeof(TvtKittyGraphicsPlacementRenderInfo) == 56);
// Checking a late field's offset as well catches a reordering that happens to leave the total size
// unchanged.
static_assert(offsetof(TvtKittyGraphicsPlacementRenderInfo, source_height) == 48);

// A cursor over one store's placements. tvt_kitty_graphics_get binds it, each
// tvt_kitty_graphics_placement_next moves it, and the getters and geometry calls read the current
// placement it holds.
struct TvtKittyGraphicsPlacementIterator {
  // Borrowed, not owned: the store must stay alive while the iterator is being stepped. Null until
  // the iterator is bound.
  const ImageStorage* store = nullptr;
  size_t passed = 0;  // placements of the store already stepped over
  // False before the first step and again after the last one; readers refuse to work while it is
  // false.
  bool has_current = false;
  // The key and placement are copies, so reading them does not go back to the store.
  PlacementKey key;
  Placement placement;
  int32_t layer = TVT_KITTY_PLACEMENT_LAYER_ALL;
  tvt::Allocator allocator;
};

namespace {

// The lowest z that still counts as between background and text; anything smaller lies below the
// background.
constexpr int32_t kBelowTextTop = -1073741824;

const ImageStorage* storeOf(const TvtKittyGraphics* store) { return reinterpret_cast<const ImageStorage*>(store); }
const Image* imageOf(const TvtKittyGraphicsImage* image) { return reinterpret_cast<const Image*>(image); }

// The three layers split the z range without gap or overlap: -1073741825 is below the background,
// -1073741824 and -1 are below the text, and 0 is above it. The ALL filter takes the default
// branch.
bool onLayer(int32_t layer, int32_t z) {
  switch (layer) {
    case TVT_KITTY_PLACEMENT_LAYER_BELOW_BACKGROUND: return z < kBelowTextTop;
    case TVT_KITTY_PLACEMENT_LAYER_BELOW_TEXT: return z >= kBelowTextTop && z < 0;
    case TVT_KITTY_PLACEMENT_LAYER_ABOVE_TEXT: return z >= 0;
    default: return true;
  }
}

// As with cells, the type given to putValue fixes how many bytes the caller's variable must have
// for each key.
TvtResult imageGet(const Image& image, TvtKittyGraphicsImageData key, void* out) {
  switch (key) {
    case TVT_KITTY_IMAGE_DATA_ID: return putValue(out, image.id);
    case TVT_KITTY_IMAGE_DATA_NUMBER: return putValue(out, image.number);
    case TVT_KITTY_IMAGE_DATA_WIDTH: return putValue(out, image.width);
    case TVT_KITTY_IMAGE_DATA_HEIGHT: return putValue(out, image.height);
    case TVT_KITTY_IMAGE_DATA_FORMAT: return putValue(out, static_cast<uint32_t>(image.format));
    case TVT_KITTY_IMAGE_DATA_COMPRESSION: return putValue(out, static_cast<uint32_t>(image.compression));
    // This is the image's own data pointer, not a copy, so the caller must neither free it nor
    // keep it beyond the image.
    case TVT_KITTY_IMAGE_DATA_DATA_PTR: return putValue(out, static_cast<const uint8_t*>(image.data));
    case TVT_KITTY_IMAGE_DATA_DATA_LEN: return putValue(out, static_cast<uint64_t>(image.data_len));
    case TVT_KITTY_IMAGE_DATA_INVALID: break;
  }
  return TVT_INVALID_VALUE;
}

TvtResult placementGet(const TvtKittyGraphicsPlacementIterator& it, TvtKittyGraphicsPlacementData key, void* out) {
  // Without a current placement the copied fields are only defaults or left over from an earlier
  // step, so every key is refused.
  if (!it.has_current) return TVT_INVALID_VALUE;
  const Placement& p = it.placement;
  switch (key) {
    case TVT_KITTY_PLACEMENT_DATA_IMAGE_ID: return putValue(out, it.key.image_id);
    case TVT_KITTY_PLACEMENT_DATA_PLACEMENT_ID:
      // Only external ids are shown to the host; a placement with any other kind of id reports 0.
      return putValue(out, it.key.tag == tvt::kitty::PlacementIdTag::External ? it.key.placement_id : 0u);
    case TVT_KITTY_PLACEMENT_DATA_IS_VIRTUAL: return putValue(out, p.isVirtual());
    case TVT_KITTY_PLACEMENT_DATA_X_OFFSET: return putValue(out, p.x_offset);
    case TVT_KITTY_PLACEMENT_DATA_Y_OFFSET: return putValue(out, p.y_offset);
    case TVT_KITTY_PLACEMENT_DATA_SOURCE_X: return putValue(out, p.source.x);
    case TVT_KITTY_PLACEMENT_DATA_SOURCE_Y: return putValue(out, p.source.y);
    case TVT_KITTY_PLACEMENT_DATA_SOURCE_WIDTH: return putValue(out, p.source.width);
    case TVT_KITTY_PLACEMENT_DATA_SOURCE_HEIGHT: return putValue(out, p.source.height);
    case TVT_KITTY_PLACEMENT_DATA_COLUMNS: return putValue(out, p.columns);
    case TVT_KITTY_PLACEMENT_DATA_ROWS: return putValue(out, p.rows);
    case TVT_KITTY_PLACEMENT_DATA_Z: return putValue(out, p.z);
    case TVT_KITTY_PLACEMENT_DATA_INVALID: break;
  }
  return TVT_INVALID_VALUE;
}

// Converts to 32 bits with clamping at both ends. The range is tested before the cast because
// converting an out-of-range double to an integer is undefined in C++. Fractions are cut off, so
// 10.9 becomes 10.
uint32_t saturated(double value) {
  if (value <= 0) return 0;
  return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value);
}

struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Given columns and rows fix the size through the cell size; one of them
// alone scales the other side by the source's aspect ratio.
PixelSize pixelSize(const Placement& p, const Image& image, const tvt::kitty::CellGeometry& geometry) {
  // A source side of 0 means the full side of the image.
  const uint32_t source_width = p.source.width ? p.source.width : image.width;
  const uint32_t source_height = p.source.height ? p.source.height : image.height;
  // Whole pixels per cell, with the remainder dropped: 805 pixels over 80 columns give 10. Zero
  // columns give 0 instead of a division by zero.
  const uint32_t cell_width = geometry.cols ? geometry.width_px / geometry.cols : 0;
  const uint32_t cell_height = geometry.rows ? geometry.height_px / geometry.rows : 0;
  double width = source_width;
  double height = source_height;
  // The product is formed in 64 bits so that a large column count cannot wrap before it is
  // clamped.
  if (p.columns) width = static_cast<double>(uint64_t{p.columns} * cell_width);
  if (p.rows) height = static_cast<double>(uint64_t{p.rows} * cell_height);
  // With a 200 by 100 source and 10 columns of 10 pixels, the width is 100 and the height becomes
  // 100 * 100 / 200 = 50. The last test avoids dividing by a zero source side.
  if (p.columns && !p.rows && source_width) height = std::round(width * source_height / source_width);
  // The same scaling the other way round. When both columns and rows are given neither line runs,
  // and the image is stretched to fit.
  if (p.rows && !p.columns && source_height) width = std::round(height * source_width / source_height);
  return {saturated(width), saturated(height)};
}

struct SourceRect {
  uint32_t x, y, width, height;
};

// Clips the requested source area to the image, so a renderer can sample the result without
// reading beyond the pixels.
SourceRect sourceRect(const Placement& p, const Image& image) {
  // The origin is clamped first, because the unsigned subtractions below would wrap if x or y
  // exceeded the image.
  const uint32_t x = std::min(p.source.x, image.width);
  const uint32_t y = std::min(p.source.y, image.height);
  // For an image 100 wide, a source x of 80 and width 50 give a width of 20; a source x of 150 is
  // clamped to 100 and leaves 0.
  const uint32_t width = std::min(p.source.width ? p.source.width : image.width, image.width - x);
  const uint32_t height = std::min(p.source.height ? p.source.height : image.height, image.height - y);
  return {x, y, width, height};
}

// The defaults describe a hidden placement, so returning an empty value means not visible.
struct ViewportPos {
  int32_t col = 0;
  int32_t row = 0;
  bool visible = false;
};

// Where the placement's top-left lies relative to the viewport's top; not
// visible when virtual, off this screen or without a row in the viewport.
ViewportPos viewportPos(const Placement& p, const Image& image, const tvt::Terminal& terminal) {
  const std::optional<tvt::kitty::PinRect> rect = p.rect(image, terminal.cellGeometry());
  if (!rect) return {};
  const tvt::PageList& pages = terminal.screen().pages();
  // Both corners are converted to screen rows, the one space that covers scrollback and active
  // rows alike, so their difference holds wherever the viewport is scrolled.
  const auto top = pages.pointFromPin(tvt::PointTag::Screen, rect->top_left);
  const auto viewport = pages.pointFromPin(tvt::PointTag::Screen, pages.getTopLeft(tvt::PointTag::Viewport));
  if (!top || !viewport) return {};
  // Signed, since a placement may begin above the viewport: screen row 95 with the viewport at 100
  // gives -5.
  const int64_t row = int64_t{top->y} - int64_t{viewport->y};
  const int64_t rows = p.gridSize(image, terminal.cellGeometry()).rows;
  // At row -5 a placement 5 rows high ends just above the viewport and is hidden, while one of 6
  // rows still shows its last row. The second test hides those starting at or below the bottom
  // edge.
  if (row + rows <= 0 || row >= pages.rows()) return {};
  // The lower clamp keeps the narrowing to 32 bits in range; the upper end is already bounded by
  // the viewport's height.
  return {rect->top_left.x, static_cast<int32_t>(std::max<int64_t>(row, INT32_MIN)), true};
}

// The three arguments every geometry entry point needs.
struct Geometry {
  // Pointers into the iterator, image and terminal, meant to be used within a single call.
  const Placement* placement = nullptr;
  const Image* image = nullptr;
  const tvt::Terminal* terminal = nullptr;
};

// The shared argument check of the geometry calls. Measures are worked out from whichever image is
// passed, so the caller should look it up by the current placement's IMAGE_ID.
std::optional<Geometry> geometry(const TvtKittyGraphicsPlacementIterator* it, const TvtKittyGraphicsImage* image,
                                 const TvtTerminal* terminal) {
  const tvt::TerminalHandle* handle = tvt::capi::readableTerminal(terminal);
  if (!it || !it->has_current || !image || !handle) return std::nullopt;
  // The placement pointer refers to the iterator's own copy, which the next step overwrites.
  return Geometry{&it->placement, imageOf(image), &handle->terminal()};
}

}  // namespace

// Here out is read as well as written through: it must point to a variable that already holds an
// iterator, and that iterator is bound to the store. No new object is made.
extern "C" TVT_API TvtResult tvt_kitty_graphics_get(const TvtKittyGraphics* store, TvtKittyGraphicsData key,
                                                    void* out) {
  if (!store || key == TVT_KITTY_GRAPHICS_DATA_INVALID || !out) return TVT_INVALID_VALUE;
  TvtKittyGraphicsPlacementIterator* it = *static_cast<TvtKittyGraphicsPlacementIterator**>(out);
  if (!it) return TVT_INVALID_VALUE;
  it->store = storeOf(store);
  // Binding also rewinds, so a second call restarts the walk. The layer filter is left as it was
  // set.
  it->passed = 0;
  it->has_current = false;
  return TVT_SUCCESS;
}

// The result points to the engine's own image, so the caller has nothing to free.
extern "C" TVT_API const TvtKittyGraphicsImage* tvt_kitty_graphics_image(const TvtKittyGraphics* store,
                                                                        uint32_t image_id) {
  if (!store) return nullptr;
  return reinterpret_cast<const TvtKittyGraphicsImage*>(storeOf(store)->findImage(image_id));
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_image_get(const TvtKittyGraphicsImage* image,
                                                          TvtKittyGraphicsImageData key, void* out) {
  if (!image) return TVT_INVALID_VALUE;
  return imageGet(*imageOf(image), key, out);
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_image_get_multi(const TvtKittyGraphicsImage* image, size_t count,
                                                                const TvtKittyGraphicsImageData* keys,
                                                                void* const* outs, size_t* out_index) {
  // A null image is refused before getMulti runs, so out_index is not written in that case.
  if (!image) return TVT_INVALID_VALUE;
  return tvt::capi::getMulti(count, keys, outs, out_index, [&](TvtKittyGraphicsImageData key, void* out) {
    return imageGet(*imageOf(image), key, out);
  });
}

// A new iterator has no store and passes every layer; stepping it returns false until
// tvt_kitty_graphics_get has bound it.
extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_iterator_new(const TvtAllocator* allocator,
                                                                       TvtKittyGraphicsPlacementIterator** out) {
  return tvt::capi::createObject(allocator, out);
}

extern "C" TVT_API void tvt_kitty_graphics_placement_iterator_free(TvtKittyGraphicsPlacementIterator* iterator) {
  tvt::capi::destroyObject(iterator);
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_iterator_set(TvtKittyGraphicsPlacementIterator* iterator,
                                                                       TvtKittyPlacementIteratorOption option,
                                                                       const int32_t* value) {
  if (!iterator || !value || option != TVT_KITTY_PLACEMENT_ITERATOR_OPT_LAYER) return TVT_INVALID_VALUE;
  // The range test relies on ALL being the smallest layer constant and ABOVE_TEXT the largest; a
  // layer added outside that range would be refused.
  if (*value < TVT_KITTY_PLACEMENT_LAYER_ALL || *value > TVT_KITTY_PLACEMENT_LAYER_ABOVE_TEXT) {
    return TVT_INVALID_VALUE;
  }
  // Takes effect from the next step and does not rewind, so placements already passed are not
  // looked at again under the new filter.
  iterator->layer = *value;
  return TVT_SUCCESS;
}

// Finds the next placement on the chosen layer. The position is only a count of entries, so the
// store must not change during a walk: an added or removed entry could make it skip or repeat
// some.
extern "C" TVT_API bool tvt_kitty_graphics_placement_next(TvtKittyGraphicsPlacementIterator* iterator) {
  if (!iterator || !iterator->store) return false;
  size_t ordinal = 0;
  // The map is walked from its start on each call, and the callback returns true to stop at the
  // placement found. If nothing matches, has_current becomes false.
  iterator->has_current = iterator->store->placements().any([&](const ImageStorage::PlacementMap::Entry& entry) {
    // Skips what earlier calls covered: with passed at 2, entries 0 and 1 are skipped and the
    // third is examined, which sets passed to 3.
    if (ordinal++ < iterator->passed) return false;
    // Recorded before the layer test so that entries filtered out are also counted and not
    // examined again.
    iterator->passed = ordinal;
    if (!onLayer(iterator->layer, entry.value.z)) return false;
    iterator->key = entry.key;
    iterator->placement = entry.value;
    return true;
  });
  return iterator->has_current;
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_get(const TvtKittyGraphicsPlacementIterator* iterator,
                                                              TvtKittyGraphicsPlacementData key, void* out) {
  if (!iterator) return TVT_INVALID_VALUE;
  return placementGet(*iterator, key, out);
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_get_multi(const TvtKittyGraphicsPlacementIterator* iterator,
                                                                    size_t count,
                                                                    const TvtKittyGraphicsPlacementData* keys,
                                                                    void* const* outs, size_t* out_index) {
  // As with images, a null iterator is refused without touching out_index, while an iterator with
  // no current placement fails at key 0.
  if (!iterator) return TVT_INVALID_VALUE;
  return tvt::capi::getMulti(count, keys, outs, out_index, [&](TvtKittyGraphicsPlacementData key, void* out) {
    return placementGet(*iterator, key, out);
  });
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_grid_ref(const TvtKittyGraphicsPlacementIterator* iterator,
                                                                   const TvtKittyGraphicsImage* image,
                                                                   const TvtTerminal* terminal, TvtSelection* out) {
  const auto g = geometry(iterator, image, terminal);
  if (!g || !out) return TVT_INVALID_VALUE;
  const auto rect = g->placement->rect(*g->image, g->terminal->cellGeometry());
  // The arguments were fine but the placement has no rectangle on the grid, so out stays
  // unwritten.
  if (!rect) return TVT_NO_VALUE;
  *out = TvtSelection{};
  // The outer record carries its own size; gridRefOf fills in the sizes of the two nested
  // references.
  out->size = sizeof(TvtSelection);
  out->start = tvt::capi::gridRefOf(rect->top_left);
  out->end = tvt::capi::gridRefOf(rect->bottom_right);
  // The two references are opposite corners of a block, so the selection must not be read as
  // running text from start to end.
  out->rectangle = true;
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_pixel_size(
    const TvtKittyGraphicsPlacementIterator* iterator, const TvtKittyGraphicsImage* image, const TvtTerminal* terminal,
    uint32_t* out_width, uint32_t* out_height) {
  const auto g = geometry(iterator, image, terminal);
  // Both outputs are required, unlike the optional ones of the grid reference calls.
  if (!g || !out_width || !out_height) return TVT_INVALID_VALUE;
  const PixelSize size = pixelSize(*g->placement, *g->image, g->terminal->cellGeometry());
  *out_width = size.width;
  *out_height = size.height;
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_grid_size(const TvtKittyGraphicsPlacementIterator* iterator,
                                                                    const TvtKittyGraphicsImage* image,
                                                                    const TvtTerminal* terminal,
                                                                    uint32_t* out_columns, uint32_t* out_rows) {
  const auto g = geometry(iterator, image, terminal);
  if (!g || !out_columns || !out_rows) return TVT_INVALID_VALUE;
  // The cell counts come from the placement itself, using the terminal's present cell geometry, so
  // they should be fetched again after a resize.
  const tvt::kitty::GridSize grid = g->placement->gridSize(*g->image, g->terminal->cellGeometry());
  *out_columns = grid.columns;
  *out_rows = grid.rows;
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_viewport_pos(
    const TvtKittyGraphicsPlacementIterator* iterator, const TvtKittyGraphicsImage* image, const TvtTerminal* terminal,
    int32_t* out_col, int32_t* out_row) {
  const auto g = geometry(iterator, image, terminal);
  if (!g || !out_col || !out_row) return TVT_INVALID_VALUE;
  const ViewportPos pos = viewportPos(*g->placement, *g->image, *g->terminal);
  // A hidden placement gives TVT_NO_VALUE and leaves both outputs alone. For a visible one the row
  // can still be negative, when its top is above the viewport.
  if (!pos.visible) return TVT_NO_VALUE;
  *out_col = pos.col;
  *out_row = pos.row;
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_source_rect(
    const TvtKittyGraphicsPlacementIterator* iterator, const TvtKittyGraphicsImage* image, uint32_t* out_x,
    uint32_t* out_y, uint32_t* out_width, uint32_t* out_height) {
  // The terminal plays no part in clipping to the image, so the checks are made here rather than
  // through geometry().
  if (!iterator || !iterator->has_current || !image || !out_x || !out_y || !out_width || !out_height) {
    return TVT_INVALID_VALUE;
  }
  const SourceRect rect = sourceRect(iterator->placement, *imageOf(image));
  *out_x = rect.x;
  *out_y = rect.y;
  *out_width = rect.width;
  *out_height = rect.height;
  return TVT_SUCCESS;
}

// Collects the results of the separate size, position and source calls in one record, using the
// same helpers so the answers agree.
extern "C" TVT_API TvtResult tvt_kitty_graphics_placement_render_info(
    const TvtKittyGraphicsPlacementIterator* iterator, const TvtKittyGraphicsImage* image, const TvtTerminal* terminal,
    TvtKittyGraphicsPlacementRenderInfo* out) {
  const auto g = geometry(iterator, image, terminal);
  // The caller must set size before the call. A smaller record is refused because the full
  // structure is written; a larger one is accepted.
  if (!g || !out || out->size < sizeof(TvtKittyGraphicsPlacementRenderInfo)) return TVT_INVALID_VALUE;
  // Read once, so the pixel and grid sizes are based on the same cell measurements.
  const tvt::kitty::CellGeometry cells = g->terminal->cellGeometry();
  const PixelSize pixels = pixelSize(*g->placement, *g->image, cells);
  const tvt::kitty::GridSize grid = g->placement->gridSize(*g->image, cells);
  // Unlike the separate position call, a hidden placement is no failure here: the call succeeds
  // with visible false and column and row 0.
  const ViewportPos pos = viewportPos(*g->placement, *g->image, *g->terminal);
  const SourceRect source = sourceRect(*g->placement, *g->image);
  *out = TvtKittyGraphicsPlacementRenderInfo{};
  // The assignment above cleared every field, size included, so it is set again, now to the
  // engine's record size rather than the caller's.
  out->size = sizeof(TvtKittyGraphicsPlacementRenderInfo);
  out->pixel_width = pixels.width;
  out->pixel_height = pixels.height;
  out->grid_columns = grid.columns;
  out->grid_rows = grid.rows;
  out->viewport_col = pos.col;
  out->viewport_row = pos.row;
  out->visible = pos.visible;
  out->source_x = source.x;
  out->source_y = source.y;
  out->source_width = source.width;
  out->source_height = source.height;
  return TVT_SUCCESS;
}
