// The formatter's copy of a selection: two cell positions taken when the
// formatter was made. Pages can be freed or reused after that, so each end
// also remembers the serial its page had then, and output is refused unless
// both pages are still in the active screen with those serials and the
// positions still lie inside them.
#pragma once

#include <cstdint>
#include <optional>

#include "formatter/content_formatter.h"
#include "page/page_list.h"
#include "terminal/terminal.h"

namespace tvt::formatter {

struct SelectionPoint {
  PageNode* node = nullptr;
  std::optional<uint64_t> serial;  // none: the page was not the terminal's
  uint16_t x = 0;
  uint16_t y = 0;
};

struct FormatterSelection {
  SelectionPoint start;
  SelectionPoint end;
  bool rectangle = false;

  // Looks node up in the terminal's screens without reading through it.
  static SelectionPoint capture(const Terminal& terminal, PageNode* node, uint16_t x, uint16_t y);
  // The range between the two ends in pages, or none when either end no
  // longer exists there.
  std::optional<ContentRange> resolve(const PageList& pages) const;
};

}  // namespace tvt::formatter
