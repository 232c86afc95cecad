// Erase in display (ED and DECSED): below or above the cursor, the whole
// active area, the scrollback, or the whole screen pushed into the scrollback.
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

constexpr Point kActiveTop{PointTag::Active, 0, 0};

// Every placement anchored to the screen goes with its content; virtual
// placements stay.
void deleteScreenImages(Screen& s, const kitty::CellGeometry& geometry) {
  kitty::DeleteCommand all;
  all.selector = kitty::DeleteSelector::All;
  all.delete_data = true;
  s.images().deleteSelected(kitty::DeleteTarget{s.pages(), geometry, s.cursor().page_pin->pin()}, all);
}

bool endsAtPrompt(const PageList& pages) {
  const Pin bottom = *pages.getBottomRight(PointTag::Active);
  return bottom.node->page.getRow(bottom.y).semanticPrompt() != SemanticPrompt::None;
}

// The active area's rows move into the scrollback, leaving blank rows.
Expected<void, PageListError> scrollClear(Screen& s) {
  if (auto cleared = s.pages().scrollClear(); !cleared) return cleared;
  s.cursorReload();
  s.images().dirty = true;
  return {};
}

}  // namespace

Expected<void, TerminalError> Terminal::eraseDisplay(EraseDisplayMode mode, bool protected_request) {
  Screen& s = screen();
  // Without scrollback there is nowhere to push the screen to: it is blanked.
  if (mode == EraseDisplayMode::ScrollComplete && s.no_scrollback) mode = EraseDisplayMode::Complete;
  if (mode == EraseDisplayMode::ScrollComplete) {
    const auto cleared = scrollClear(s);
    if (cleared) {
      s.cursor().pending_wrap = false;
      deleteScreenImages(s, cellGeometry());
      return {};
    }
    log::warn("terminal", "scroll clear failed, doing a normal clear err=", "error.", errorName(cleared.error()));
    mode = EraseDisplayMode::Complete;
  }
  const bool respect = protected_request || s.protected_mode == ProtectedMode::Iso;
  const uint16_t y = s.cursor().y;
  switch (mode) {
    case EraseDisplayMode::Below:
      eraseLine(EraseLineMode::Right, protected_request);
      if (y + 1u < rows) s.clearRows(Point{PointTag::Active, 0, static_cast<uint16_t>(y + 1)}, std::nullopt, respect);
      break;
    case EraseDisplayMode::Above:
      eraseLine(EraseLineMode::Left, protected_request);
      if (y > 0) {
        s.clearRows(kActiveTop, Point{PointTag::Active, static_cast<uint16_t>(cols - 1), static_cast<uint16_t>(y - 1)},
                    respect);
      }
      break;
    case EraseDisplayMode::Complete:
      // A screen that ends at a prompt keeps its content in the scrollback;
      // when that fails the screen is only blanked.
      if (screens.activeKey() == ScreenKey::Primary && endsAtPrompt(s.pages())) (void)scrollClear(s);
      s.clearRows(kActiveTop, std::nullopt, respect);
      s.cursor().pending_wrap = false;
      deleteScreenImages(s, cellGeometry());
      flags.setDirtyClear(true);
      break;
    case EraseDisplayMode::Scrollback:
      s.pages().eraseRows(std::nullopt);
      s.cursorReload();
      break;
    case EraseDisplayMode::ScrollComplete: break;
  }
  return {};
}

}  // namespace tvt
