// The delete selectors of the kitty graphics protocol.
#include <limits>

#include "kitty/image_storage.h"
#include "page/page_list.h"
#include "page/page_node.h"
#include "sys/log.h"

namespace tvt::kitty {

namespace {
constexpr std::string_view kScope = "kitty_gfx";
// The highest 1-based coordinate that still fits a uint16_t once 1 is taken off.
constexpr uint32_t kMaxCoordinate = 65'536;

// a's row comes at or before b's row in the page list.
bool rowAtOrBefore(const Pin& a, const Pin& b) {
  if (a.node == b.node) return a.y <= b.y;
  // Walks forward from a's node, so the cost grows with the distance in nodes, and a b in an
  // earlier node gives false.
  for (const PageNode* node = a.node->next; node; node = node->next) {
    if (node == b.node) return true;
  }
  return false;
}

// Looks at rows only; callers that care about the column compare x themselves.
bool rectSpansRow(const PinRect& rect, const Pin& row) {
  return rowAtOrBefore(rect.top_left, row) && rowAtOrBefore(row, rect.bottom_right);
}
}  // namespace

// The shared path of the delete selectors. removeIf takes the entry out before the callback runs,
// so deleteIfUnused no longer counts it: when both placements of an image match, the first
// callback still finds the other one and keeps the image, and the second frees it. The pin is
// tracked by the page list apart from the entry, so it has to be handed back here.
template <typename Pred>
void ImageStorage::removePlacements(PageList& pages, bool delete_data, Pred&& pred) {
  placements_.removeIf(pred, [&](const PlacementMap::Entry& entry) {
    if (entry.value.pin) pages.untrackPin(entry.value.pin);
    if (delete_data) deleteIfUnused(entry.key.image_id);
  });
}

void ImageStorage::deleteSelected(const DeleteTarget& target, const DeleteCommand& command) {
  PageList& pages = target.pages;
  switch (command.selector) {
    case DeleteSelector::All: deleteAll(pages, command.delete_data); return;
    case DeleteSelector::Id:
      deleteByImage(pages, command.image_id, command.placement_id, command.delete_data);
      return;
    case DeleteSelector::Newest:
      removeNewest(pages, command.image_number, command.placement_id, command.delete_data);
      return;
    case DeleteSelector::IntersectCursor:
      // A cursor pin with no point in the active area removes nothing.
      if (auto point = pages.pointFromPin(PointTag::Active, target.cursor)) {
        deleteCells(target, *point, std::nullopt, command.delete_data);
      }
      return;
    case DeleteSelector::AnimationFrames: return;
    case DeleteSelector::IntersectCell:
    case DeleteSelector::IntersectCellZ: {
      // Command coordinates start at 1 and grid points at 0, so x=1, y=1 becomes the point 0, 0.
      // Zero has to be refused first, since taking 1 off it would wrap.
      if (command.x == 0 || command.y == 0) {
        log::warn(kScope, "delete intersect cell coords must be at least 1");
        return;
      }
      // Must come before the cast: x=65536 becomes 65535, but x=65537 would narrow to 0 and hit
      // the first column.
      if (command.x > kMaxCoordinate || command.y > kMaxCoordinate) return;
      const Point point{PointTag::Active, static_cast<uint16_t>(command.x - 1), command.y - 1};
      const bool with_z = command.selector == DeleteSelector::IntersectCellZ;
      deleteCells(target, point, with_z ? std::optional<int32_t>(command.z) : std::nullopt, command.delete_data);
      return;
    }
    case DeleteSelector::Range: deleteRange(pages, command); return;
    case DeleteSelector::Column: deleteColumn(target, command); return;
    case DeleteSelector::Row: deleteRow(target, command); return;
    case DeleteSelector::Z:
      removePlacements(pages, command.delete_data, [z = command.z](const PlacementMap::Entry& entry) {
        return entry.value.pin && entry.value.z == z;
      });
      dirty = true;
      return;
  }
}

void ImageStorage::deleteAll(PageList& pages, bool delete_data) {
  // Passes false for delete_data, since the sweep below frees the images in one go, including
  // those that never had a placement. A placement without a pin stays, and imageUsed then keeps
  // its image too.
  removePlacements(pages, false, [](const PlacementMap::Entry& entry) { return entry.value.pin != nullptr; });
  if (delete_data) {
    images_.removeIf([this](const ImageMap::Entry& entry) { return !imageUsed(entry.key); },
                     [this](const ImageMap::Entry& entry) {
                       total_bytes_ -= entry.value.data_len;
                       allocator_.free(entry.value.data, entry.value.data_len, 0);
                     });
  }
  dirty = true;
}

void ImageStorage::deleteByImage(PageList& pages, uint32_t image_id, uint32_t placement_id, bool delete_data) {
  if (placement_id == 0) {
    removePlacements(pages, delete_data,
                     [image_id](const PlacementMap::Entry& entry) { return entry.key.image_id == image_id; });
  } else {
    // Only the External tag matches; a placement with the same number under another tag stays.
    const PlacementKey key{image_id, PlacementIdTag::External, placement_id};
    removePlacements(pages, delete_data, [&key](const PlacementMap::Entry& entry) { return entry.key == key; });
  }
  dirty = true;
}

void ImageStorage::removeNewest(PageList& pages, uint32_t number, uint32_t placement_id, bool delete_data) {
  const Image* newest = newestImage(number);
  if (!newest) return;
  // The id is passed by value, so it stays valid even when the deletion frees the image that
  // newest points at.
  deleteByImage(pages, newest->id, placement_id, delete_data);
}

void ImageStorage::deleteIntersectingCell(const DeleteTarget& target, Point point, bool delete_data) {
  deleteCells(target, point, std::nullopt, delete_data);
}

void ImageStorage::deleteIntersectingCellZ(const DeleteTarget& target, Point point, int32_t z, bool delete_data) {
  deleteCells(target, point, z, delete_data);
}

void ImageStorage::deleteCells(const DeleteTarget& target, Point point, std::optional<int32_t> z,
                               bool delete_data) {
  const std::optional<Pin> cell = target.pages.pin(point);
  if (!cell) return;
  removePlacements(target.pages, delete_data, [&](const PlacementMap::Entry& entry) {
    if (z && entry.value.z != *z) return false;
    const Image* image = images_.find(entry.key.image_id);
    if (!image) return false;
    const auto rect = entry.value.rect(*image, target.geometry);
    // A hit needs the row between the two corners and the column between their x values, edges
    // included: a rect from x 2 to 4 covers columns 2, 3 and 4.
    return rect && rectSpansRow(*rect, *cell) && rect->top_left.x <= cell->x && cell->x <= rect->bottom_right.x;
  });
  dirty = true;
}

void ImageStorage::deleteRange(PageList& pages, const DeleteCommand& command) {
  // The parser lets x=0 through, so zero is caught here.
  if (command.x == 0 || command.y == 0) {
    log::warn(kScope, "delete range values must be greater than zero");
    return;
  }
  if (command.x > command.y) {
    log::warn(kScope, "delete range 'x' (", command.x, ") must be less than or equal to 'y' (", command.y, ")");
    return;
  }
  // x and y are image ids here, not coordinates, and both ends count: x=3, y=5 takes the
  // placements of images 3, 4 and 5.
  removePlacements(pages, command.delete_data, [&command](const PlacementMap::Entry& entry) {
    return command.x <= entry.key.image_id && entry.key.image_id <= command.y;
  });
  dirty = true;
}

void ImageStorage::deleteColumn(const DeleteTarget& target, const DeleteCommand& command) {
  if (command.x == 0) {
    log::warn(kScope, "delete column must be greater than zero");
    return;
  }
  // Stays in 32 bits and is only compared, so unlike a cell coordinate it needs no upper limit
  // before a narrowing cast.
  const uint32_t col = command.x - 1;
  removePlacements(target.pages, command.delete_data, [&](const PlacementMap::Entry& entry) {
    const Image* image = images_.find(entry.key.image_id);
    if (!image) return false;
    const auto rect = entry.value.rect(*image, target.geometry);
    return rect && rect->top_left.x <= col && col <= rect->bottom_right.x;
  });
  dirty = true;
}

void ImageStorage::deleteRow(const DeleteTarget& target, const DeleteCommand& command) {
  if (command.y == 0) {
    log::warn(kScope, "delete row must be greater than zero");
    return;
  }
  if (command.y > kMaxCoordinate) return;
  // Column 0 serves only to locate the row; rectSpansRow ignores x.
  const std::optional<Pin> row = target.pages.pin(Point{PointTag::Active, 0, command.y - 1});
  if (!row) return;
  removePlacements(target.pages, command.delete_data, [&](const PlacementMap::Entry& entry) {
    const Image* image = images_.find(entry.key.image_id);
    if (!image) return false;
    const auto rect = entry.value.rect(*image, target.geometry);
    return rect && rectSpansRow(*rect, *row);
  });
  dirty = true;
}

}  // namespace tvt::kitty
