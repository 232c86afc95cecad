// Keeping the cursor's OSC 8 hyperlink registered in its page: its strings
// in the page's string space, its entry in the page's hyperlink set, and the
// cell-to-link map of printed cells.
#include <utility>

#include "page/hyperlink.h"
#include "page/page_node.h"
#include "sys/log.h"
#include "terminal/screen.h"

namespace tvt {

namespace {
constexpr std::string_view kScope = "screen";

// What a page rebuild can do for a failed attempt.
struct Remedy {
  bool helps;                           // false: no rebuild can help
  std::optional<CapacityField> budget;  // the budget to enlarge; none: rebuild at the same size
};

Remedy remedyFor(HyperlinkStartError error) {
  switch (error) {
    case HyperlinkStartError::StringsOutOfMemory: return {true, CapacityField::StringBytes};
    case HyperlinkStartError::SetOutOfMemory: return {true, CapacityField::HyperlinkBytes};
    case HyperlinkStartError::SetNeedsRehash: return {true, std::nullopt};
    case HyperlinkStartError::OutOfMemory: return {false, std::nullopt};
  }
  return {false, std::nullopt};
}
}  // namespace

bool Screen::linkStringsFit(const Page& page) const {
  if (!cursor_.hyperlink) return true;
  const CursorHyperlink& link = *cursor_.hyperlink;
  const uint64_t needed = StringAllocator::chunksFor(link.uri.len) +
                          (link.explicit_id ? StringAllocator::chunksFor(link.id.len) : 0);
  return page.string_alloc.freeChunks(page.memory) >= needed;
}

Expected<void, ScreenError> Screen::registerHyperlink(const CursorHyperlink& link) {
  bool rehashed = false;
  for (;;) {
    const auto started = startHyperlinkOnce(link);
    if (started) return {};
    const Remedy remedy = remedyFor(started.error());
    // A rebuilt page has no dead ids left; asking again could loop forever.
    if (!remedy.helps || (rehashed && !remedy.budget)) return fail(ScreenError::OutOfMemory);
    rehashed = !remedy.budget;
    const auto grown = increaseCapacity(cursor_.page_pin->pin().node, remedy.budget);
    if (!grown) return fail(grown.error());
  }
}

Expected<void, ScreenError> Screen::startHyperlink(std::span<const uint8_t> uri,
                                                   std::optional<std::span<const uint8_t>> explicit_id) {
  CursorHyperlink link;
  link.explicit_id = explicit_id.has_value();
  link.uri = {const_cast<uint8_t*>(uri.data()), uri.size()};
  if (explicit_id) link.id = {const_cast<uint8_t*>(explicit_id->data()), explicit_id->size()};
  if (!explicit_id) link.implicit_id = cursor_.next_implicit_id++;
  const auto registered = registerHyperlink(link);
  if (!registered && !explicit_id) --cursor_.next_implicit_id;
  checkCursor();
  return registered;
}

Expected<void, HyperlinkStartError> Screen::startHyperlinkOnce(const CursorHyperlink& link) {
  endHyperlink();
  const std::span<const uint8_t> id_bytes = link.id.bytes();
  CursorHyperlink* copy = CursorHyperlink::create(allocator_, link.uri.bytes(), link.explicit_id ? &id_bytes : nullptr,
                                                  link.implicit_id, std::exchange(spare_hyperlink_, nullptr));
  if (!copy) return fail(HyperlinkStartError::OutOfMemory);
  Page& page = cursorPage();
  const auto uri = storeString(page.memory, page.string_alloc, copy->uri.bytes());
  std::optional<PageString> id;
  if (uri && copy->explicit_id) id = storeString(page.memory, page.string_alloc, copy->id.bytes());
  if (!uri || (copy->explicit_id && !id)) {
    if (uri) Hyperlink::withImplicitId(0, *uri).freeStrings(page);
    retireHyperlink(copy);
    return fail(HyperlinkStartError::StringsOutOfMemory);
  }
  const Hyperlink stored =
      copy->explicit_id ? Hyperlink::withExplicitId(*id, *uri) : Hyperlink::withImplicitId(copy->implicit_id, *uri);
  const auto added = page.hyperlink_set.add(page.memory, stored, page.hyperlinkContext());
  if (!added) {
    stored.freeStrings(page);
    retireHyperlink(copy);
    return fail(added.error() == SetError::OutOfMemory ? HyperlinkStartError::SetOutOfMemory
                                                       : HyperlinkStartError::SetNeedsRehash);
  }
  cursor_.hyperlink = copy;
  cursor_.hyperlink_id = *added;
  return {};
}

void Screen::endHyperlink() {
  if (cursor_.hyperlink_id != 0) {
    Page& page = cursorPage();
    page.hyperlink_set.release(page.memory, cursor_.hyperlink_id);
    cursor_.hyperlink_id = 0;
  }
  retireHyperlink(std::exchange(cursor_.hyperlink, nullptr));
}

void Screen::retireHyperlink(CursorHyperlink* link) {
  if (!link) return;
  if (spare_hyperlink_) return CursorHyperlink::destroy(allocator_, link);
  spare_hyperlink_ = link;
}

// A link detached from the page the cursor left goes into its new page
// under the same id, so the cells on both sides stay one link.
void Screen::reregisterHyperlink(CursorHyperlink* link, std::string_view failure) {
  if (auto registered = registerHyperlink(*link); !registered) {
    log::err(kScope, failure, "error.", errorName(registered.error()));
  }
  retireHyperlink(link);
}

Expected<void, ScreenError> Screen::cursorSetHyperlink() {
  for (;;) {
    Page& page = cursorPage();
    if (page.setHyperlink(*cursor_.page_row, *cursor_.page_cell, cursor_.hyperlink_id)) {
      page.hyperlink_set.use(page.memory, cursor_.hyperlink_id);
      checkCursor();
      return {};
    }
    // The map is full. A larger map comes with a rebuilt page, which needs
    // room for the link's strings too; the strings grow with it only when
    // they would not fit, or a map that cannot grow would double them on
    // every linked cell.
    if (!linkStringsFit(page)) {
      const auto strings = increaseCapacity(cursor_.page_pin->pin().node, CapacityField::StringBytes);
      if (!strings && strings.error() == ScreenError::OutOfMemory) return fail(strings.error());
    }
    const auto grown = increaseCapacity(cursor_.page_pin->pin().node, CapacityField::HyperlinkBytes);
    if (!grown) return fail(grown.error());
    if (cursor_.hyperlink_id == 0) return fail(ScreenError::OutOfMemory);  // the link was lost on the way
  }
}

}  // namespace tvt
