// The delete action of the kitty graphics protocol: which placements a
// command removes.
#pragma once

#include <cstdint>

namespace tvt::kitty {

enum class DeleteSelector : uint8_t {
  All = 0,
  Id = 1,
  Newest = 2,
  IntersectCursor = 3,
  AnimationFrames = 4,
  IntersectCell = 5,
  IntersectCellZ = 6,
  Range = 7,
  Column = 8,
  Row = 9,
  Z = 10,
};

struct DeleteCommand {
  DeleteSelector selector = DeleteSelector::All;
  bool delete_data = false;  // also free images left without placements
  uint32_t image_id = 0;
  uint32_t image_number = 0;
  uint32_t placement_id = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  int32_t z = 0;
};

}  // namespace tvt::kitty
