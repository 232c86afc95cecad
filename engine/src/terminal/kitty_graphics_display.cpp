#include "terminal/kitty_graphics_display.h"

#include <algorithm>

#include "kitty/image_storage.h"
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt::kitty {

namespace {

constexpr std::string_view kScope = "kitty_gfx";

const Image* findImage(const ImageStorage& storage, const Display& request) {
  if (request.image_id != 0) return storage.findImage(request.image_id);
  return storage.newestImage(request.image_number);
}

PlacementKey keyFor(ImageStorage& storage, uint32_t image_id, uint32_t placement_id) {
  if (placement_id != 0) return {image_id, PlacementIdTag::External, placement_id};
  return {image_id, PlacementIdTag::Internal, storage.nextInternalPlacementId()};
}

// Stores the placement under key, replacing (and unpinning) an old one.
bool storePlacement(ImageStorage& storage, PageList& pages, const PlacementKey& key, const Placement& placement) {
  if (Placement* existing = storage.findPlacement(key)) {
    if (existing->pin) pages.untrackPin(existing->pin);
    *existing = placement;
    return true;
  }
  if (storage.placements().size() >= ImageStorage::kMaxPlacements) return false;
  return storage.placements().put(key, placement).has_value();
}

// Down one line per grid row, then to the placement's last row, in the
// first column after it. More steps than the screen has rows would only
// push blank lines into the history, so the steps stop there.
void moveCursorPast(Terminal& terminal, const Placement& placement, const Image& image) {
  const GridSize grid = placement.gridSize(image, terminal.cellGeometry());
  const uint32_t steps = std::min<uint32_t>(grid.rows, terminal.rows);
  for (uint32_t i = 0; i < steps; ++i) {
    if (auto moved = terminal.index(); !moved) {
      log::warn(kScope, "failed to move cursor: ", "error.", errorName(moved.error()));
      break;
    }
  }
  // An image that covers no rows (the host never gave a pixel size) keeps
  // the cursor on its row instead of lifting it by one.
  const int64_t row = int64_t{terminal.screen().cursor().y} + (steps == 0 ? 1 : 0);
  const int64_t col = int64_t{placement.pin->pin().x} + grid.columns + 1;
  // Positions are relative to the margins in origin mode.
  const bool origin = terminal.modes.get(mode::kOrigin);
  const int64_t top = origin ? terminal.scrolling_region.top : 0;
  const int64_t left = origin ? terminal.scrolling_region.left : 0;
  auto clamp = [](int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 1, UINT16_MAX)); };
  terminal.setCursorPos(clamp(row - top), clamp(col - left));
}

}  // namespace

Response display(Terminal& terminal, const Display& request) {
  Response answer{kOk, request.image_id, request.image_number, request.placement_id};
  auto refuse = [&](std::string_view message) {
    answer.message = message;
    return answer;
  };
  if (request.image_id == 0 && request.image_number == 0) return {"EINVAL: image ID or number required"};
  Screen& screen = terminal.screen();
  ImageStorage& storage = screen.images();
  const Image* image = findImage(storage, request);
  if (!image) return refuse("ENOENT: image not found");
  if (request.virtual_placement && request.parent_id != 0) {
    return refuse("EINVAL: virtual placement cannot refer to a parent");
  }

  Placement placement;
  if (!request.virtual_placement) {
    auto tracked = screen.pages().trackPin(screen.cursor().page_pin->pin());
    if (!tracked) {
      log::warn(kScope, "failed to create pin for Kitty graphics err=", "error.", errorName(tracked.error()));
      return refuse("EINVAL: failed to prepare terminal state");
    }
    placement.pin = tracked.value();
  }
  placement.x_offset = request.x_offset;
  placement.y_offset = request.y_offset;
  placement.source = {request.x, request.y, request.width, request.height};
  placement.columns = request.columns;
  placement.rows = request.rows;
  placement.z = request.z;

  const PlacementKey key = keyFor(storage, image->id, request.placement_id);
  if (!storePlacement(storage, screen.pages(), key, placement)) {
    if (placement.pin) screen.pages().untrackPin(placement.pin);
    return refuse("ENOMEM: out of memory");
  }
  storage.dirty = true;

  answer.image_id = image->id;
  if (!placement.isVirtual() && request.cursor_movement == CursorMovement::After) {
    moveCursorPast(terminal, placement, *image);
  }
  return answer;
}

}  // namespace tvt::kitty
