// A node of the page list: one page, its neighbours and the tracked pins
// that point into it.
#pragma once

#include <cstdint>

#include "page/page.h"
#include "page/tracked_pin.h"

namespace tvt {

struct PageNode {
  PageNode* prev = nullptr;
  PageNode* next = nullptr;
  uint64_t serial = 0;  // unique in its list, increasing with creation
  Page page;
  PinList pins;
};

}  // namespace tvt
