// Keeping the cursor's style registered in its page: growing the page's
// style set, and splitting the page when the set cannot grow any more.
#include <limits>

#include "page/page_node.h"
#include "sys/log.h"
#include "terminal/screen.h"

namespace tvt {

namespace {
constexpr std::string_view kScope = "screen";

ScreenError screenError(PageListError error) {
  return error == PageListError::OutOfMemory ? ScreenError::OutOfMemory : ScreenError::OutOfSpace;
}
}  // namespace

Expected<void, ScreenError> Screen::manualStyleUpdate() {
  Page& page = cursorPage();
  if (cursor_.style_id != 0) {
    page.styles.release(page.memory, cursor_.style_id);
    cursor_.style_id = 0;
  }
  if (cursor_.style.isDefault()) return {};
  const auto added = page.styles.add(page.memory, cursor_.style);
  if (added) {
    cursor_.style_id = *added;
    return {};
  }
  // Ids held only by dead styles are freed in place when at least half the
  // set is dead, so the next compaction is as many new styles away as there
  // are living ones (a redraw with new colours in every cell compacts about
  // once a frame); a set mostly living grows instead, and one at its
  // largest compacts whatever it frees.
  const bool largest = page.capacity.styles == std::numeric_limits<uint16_t>::max();
  const bool compact = added.error() == SetError::NeedsRehash &&
                       (page.styles.living() <= page.styles.itemsCapacity() / 2 || largest);
  if (compact) {
    page.compactStyles({});
  } else if (auto grown = growStyles(); !grown) {
    return grown;
  }
  auto again = addCursorPageStyle();
  if (!again && compact && again.error() == SetError::OutOfMemory) {
    // A probe run too long for the compacted table: grow after all.
    if (auto grown = growStyles(); !grown) return grown;
    again = addCursorPageStyle();
  }
  if (again) {
    cursor_.style_id = *again;
    return {};
  }
  if (again.error() == SetError::NeedsRehash) {
    log::err(kScope, "style rehash resulted in needs rehash");
    return {};
  }
  log::err(kScope, "style addition failed after capacity increase");
  return fail(ScreenError::OutOfMemory);
}

bool Screen::takeCursorCellStyle() {
  Page& page = cursorPage();
  const uint16_t id = cursor_.page_cell->styleId();
  if (id == 0 || !(page.styles.get(page.memory, id) == cursor_.style)) return false;
  page.styles.use(page.memory, id);
  if (cursor_.style_id != 0) page.styles.release(page.memory, cursor_.style_id);
  cursor_.style_id = id;
  return true;
}

Expected<uint16_t, SetError> Screen::addCursorPageStyle() {
  Page& page = cursorPage();
  return page.styles.add(page.memory, cursor_.style);
}

// A larger style set for the cursor's page, or, when the set is at its
// largest, a split that leaves the cursor's row in a page with fewer styles.
Expected<void, ScreenError> Screen::growStyles() {
  const auto grown = increaseCapacity(cursor_.page_pin->pin().node, CapacityField::Styles);
  if (!grown && grown.error() == ScreenError::OutOfMemory) return fail(ScreenError::OutOfMemory);
  if (!grown) return splitCursorPage();
  return {};
}

Expected<PageNode*, ScreenError> Screen::increaseCapacity(PageNode* node, std::optional<CapacityField> field) {
  const bool cursor_node = node == cursor_.page_pin->pin().node;
  const auto replaced = pages_.increaseCapacity(node, field);
  if (!replaced) return fail(screenError(replaced.error()));
  if (!cursor_node) return *replaced;
  recomputeCursorCache();
  if (cursor_.style_id != 0) {
    if (auto added = addCursorStyle(); !added) {
      log::warn(kScope, "(Screen.increaseCapacity) Failed to add cursor style back to page, err=", "error.",
                errorName(added.error()));
    }
  }
  if (CursorHyperlink* link = cursor_.hyperlink) {
    cursor_.hyperlink_id = 0;
    cursor_.hyperlink = nullptr;
    if (auto started = startHyperlinkOnce(*link); !started) {
      log::warn(kScope, "(Screen.increaseCapacity) Failed to add cursor hyperlink back to page, err=", "error.",
                errorName(started.error()));
    }
    retireHyperlink(link);
  }
  reloadPosition();
  checkCursor();
  return *replaced;
}

// Registers the cursor's style in a page that does not hold its id yet; on
// failure the cursor falls back to the default style.
Expected<void, ScreenError> Screen::addCursorStyle() {
  Page& page = cursorPage();
  const auto added = page.styles.add(page.memory, cursor_.style);
  if (!added) {
    cursor_.style = Style{};
    cursor_.style_id = 0;
    return fail(added.error() == SetError::OutOfMemory ? ScreenError::OutOfMemory : ScreenError::OutOfSpace);
  }
  cursor_.style_id = *added;
  return {};
}

// Splits the cursor's page where the smaller part ends up on its own, so the
// cursor's row lands in a page with fewer styles.
Expected<void, ScreenError> Screen::splitCursorPage() {
  const Pin pin = cursor_.page_pin->pin();
  const Page& page = pin.node->page;
  const uint64_t upper = Page::layout(page.exactRowCapacity(0, static_cast<uint16_t>(pin.y + 1))).total_size;
  const uint64_t lower = Page::layout(page.exactRowCapacity(pin.y, page.size.rows)).total_size;
  PageNode* node = pin.node;
  uint16_t split = pin.y;
  if (upper < lower) {
    split = static_cast<uint16_t>(pin.y + 1);
    if (split == page.size.rows) {
      node = node->next;
      split = 0;
    }
  }
  if (!node) return {};
  if (node->page.size.rows < 2) return fail(ScreenError::OutOfSpace);
  if (split == 0) return {};
  const auto fresh = pages_.splitNode(node, split, cursor_.page_pin);
  if (!fresh) return fail(screenError(fresh.error()));
  const Pin now = cursor_.page_pin->pin();
  if (now.node == node && now.y >= split) changeCursorPage(Pin{*fresh, static_cast<uint16_t>(now.y - split), now.x});
  return {};
}

}  // namespace tvt
