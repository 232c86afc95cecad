// A placement shows an image on the screen, anchored at a cell through a
// tracked pin, or virtual (placed by Unicode placeholder cells).
#pragma once

#include <cstdint>
#include <optional>

#include "kitty/image.h"
#include "page/pin.h"

namespace tvt {
class PageList;
class TrackedPin;
}  // namespace tvt

namespace tvt::kitty {

enum class PlacementIdTag : uint8_t { Internal = 0, External = 1 };

struct PlacementKey {
  uint32_t image_id = 0;
  PlacementIdTag tag = PlacementIdTag::Internal;
  uint32_t placement_id = 0;

  friend constexpr bool operator==(const PlacementKey&, const PlacementKey&) = default;
};

struct SourceRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;   // 0: the image's
  uint32_t height = 0;  // 0: the image's
};

// Size and cell geometry of the terminal a placement is drawn on.
struct CellGeometry {
  uint16_t cols = 0;
  uint16_t rows = 0;
  uint32_t width_px = 0;
  uint32_t height_px = 0;
};

struct GridSize {
  uint32_t columns = 0;
  uint32_t rows = 0;
  friend constexpr bool operator==(const GridSize&, const GridSize&) = default;
};

struct PinRect {
  Pin top_left;
  Pin bottom_right;
};

struct Placement {
  TrackedPin* pin = nullptr;  // null: a virtual placement
  uint32_t x_offset = 0;
  uint32_t y_offset = 0;
  SourceRect source;
  uint32_t columns = 0;  // 0: from the pixel size
  uint32_t rows = 0;
  int32_t z = 0;

  bool isVirtual() const { return pin == nullptr; }

  // The cells the placement covers on a terminal of geometry.
  GridSize gridSize(const Image& image, const CellGeometry& geometry) const;
  // Top-left and bottom-right pins of the covered cells; none when virtual.
  // The bottom row stops at the list's last row, the right column at the
  // terminal's last column.
  std::optional<PinRect> rect(const Image& image, const CellGeometry& geometry) const;
};

}  // namespace tvt::kitty
