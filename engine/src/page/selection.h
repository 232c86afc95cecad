// A screen's selection: two ends and whether it is a rectangle.
#pragma once

#include <cstdint>

#include "page/pin.h"
#include "page/tracked_pin.h"

namespace tvt {

struct PageNode;

// One end: a plain pin or a pin the page list keeps valid.
struct SelectionEnd {
  Pin plain;
  const TrackedPin* tracked = nullptr;

  const Pin& pin() const { return tracked ? tracked->pin() : plain; }
};

enum class SelectionOrder : uint8_t { Forward = 0, Reverse = 1, MirroredForward = 2, MirroredReverse = 3 };

struct Selection {
  SelectionEnd start;
  SelectionEnd end;
  bool rectangle = false;

  // How start relates to end, counting rows from first.
  SelectionOrder order(const PageNode* first) const;
};

}  // namespace tvt
