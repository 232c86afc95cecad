// Keeping the cursor's style registered in its page: growing the page's
// style set, and splitting the page when the set cannot grow any more.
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
  {
    Page& page = cursorPage();
    if (cursor_.style_id != 0) {
      page.styles.release(page.memory, cursor_.style_id);
      cursor_.style_id = 0;
    }
    if (cursor_.style.isDefault()) return {};
    if (const auto added = page.styles.add(page.memory, cursor_.style)) {
      cursor_.style_id = *added;
      return {};
    } else {
      const std::optional<CapacityField> field =
          added.error() == SetError::OutOfMemory ? std::optional(CapacityField::Styles) : std::nullopt;
      const auto grown = increaseCapacity(cursor_.page_pin->pin().node, field);
      if (!grown && grown.error() == ScreenError::OutOfMemory) return fail(ScreenError::OutOfMemory);
      if (!grown) {
        if (auto split = splitCursorPage(); !split) return split;
      }
    }
  }
  Page& page = cursorPage();
  const auto again = page.styles.add(page.memory, cursor_.style);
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
    CursorHyperlink::destroy(allocator_, link);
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
  const auto fresh = splitNodeAt(node, split);
  if (!fresh) return fail(fresh.error());
  const Pin now = cursor_.page_pin->pin();
  if (now.node == node && now.y >= split) changeCursorPage(Pin{*fresh, static_cast<uint16_t>(now.y - split), now.x});
  return {};
}

// Moves rows [split, end) of node into a new node after it, with their
// tracked pins; the cursor's pin stays for the caller to move.
Expected<PageNode*, ScreenError> Screen::splitNodeAt(PageNode* node, uint16_t split) {
  Page& old_page = node->page;
  const uint16_t rows = old_page.size.rows;
  const uint16_t cols = old_page.size.cols;
  const auto made = pages_.createPage(old_page.capacity, node);
  if (!made) return fail(screenError(made.error()));
  PageNode* fresh = *made;
  Page& page = fresh->page;
  page.size.rows = static_cast<uint16_t>(rows - split);
  for (uint16_t y = split; y < rows; ++y) {
    const auto cloned = page.cloneRowFrom(old_page, page.getRow(y - split), old_page.getRow(y), 0, cols);
    if (!cloned) {
      log::err("page_list", "error cloning rows for split err=", "error.", errorName(cloned.error()));
      pages_.erasePage(fresh);
      return fail(ScreenError::OutOfSpace);
    }
  }
  const TrackedPin* cursor_pin = cursor_.page_pin;
  node->pins.takeEach(
      [&](Pin& p) {
        if (p.y < split || &p == &cursor_pin->pin()) return true;
        p.node = fresh;
        p.y = static_cast<uint16_t>(p.y - split);
        return false;
      },
      [&](TrackedPin* moved) { fresh->pins.push(moved); });
  for (uint16_t y = split; y < rows; ++y) old_page.clearCells(old_page.getRow(y), 0, cols);
  old_page.size.rows = split;
  page.dirty = true;
  old_page.dirty = true;
  return fresh;
}

}  // namespace tvt
