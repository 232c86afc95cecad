// Walks a range of the list in page-sized chunks, so multi-row operations can
// handle a page's rows at once.
#pragma once

#include <cstdint>
#include <optional>

#include "page/pin.h"

namespace tvt {

enum class Direction : uint8_t { RightDown, LeftUp };

// Rows [start, end) of one node.
struct PageChunk {
  PageNode* node = nullptr;
  uint16_t start = 0;
  uint16_t end = 0;

  bool fullPage() const;
};

class PageIterator {
 public:
  PageIterator(Direction direction, std::optional<Pin> start, std::optional<Pin> limit)
      : next_(start), limit_(limit), direction_(direction) {}

  std::optional<PageChunk> next();

 private:
  std::optional<PageChunk> nextDown();
  std::optional<PageChunk> nextUp();

  std::optional<Pin> next_;
  std::optional<Pin> limit_;
  Direction direction_;
};

}  // namespace tvt
