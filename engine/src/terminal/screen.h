// One of a terminal's two screens: its rows and scrollback, the cursor that
// operations write through, the saved cursor, character sets, kitty images
// and keyboard flags. Every operation that can replace a page node hands
// the new node back and reloads the cursor's cached pointers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kitty/image_storage.h"
#include "page/capacity_adjustment.h"
#include "page/expected.h"
#include "page/page_list.h"
#include "page/selection.h"
#include "terminal/charset.h"
#include "terminal/cursor.h"
#include "terminal/kitty_keyboard_stack.h"
#include "terminal/saved_cursor.h"
#include "terminal/semantic_prompt.h"
#include "sys/allocator.h"

namespace tvt {

enum class ScreenError : uint8_t { OutOfMemory, OutOfSpace };

constexpr std::string_view errorName(ScreenError error) {
  return error == ScreenError::OutOfMemory ? "OutOfMemory" : "OutOfSpace";
}

// One attempt at registering the cursor's hyperlink in its page.
enum class HyperlinkStartError : uint8_t { OutOfMemory, StringsOutOfMemory, SetOutOfMemory, SetNeedsRehash };

constexpr std::string_view errorName(HyperlinkStartError error) {
  switch (error) {
    case HyperlinkStartError::OutOfMemory: return "OutOfMemory";
    case HyperlinkStartError::StringsOutOfMemory: return "StringsOutOfMemory";
    case HyperlinkStartError::SetOutOfMemory: return "SetOutOfMemory";
    case HyperlinkStartError::SetNeedsRehash: return "SetNeedsRehash";
  }
  return "";
}

enum class ProtectedMode : uint8_t { Off = 0, Iso = 1, Dec = 2 };

struct ScreenOptions {
  uint16_t cols = 80;
  uint16_t rows = 24;
  uint64_t max_scrollback = 0;  // bytes
  uint64_t image_limit = kitty::ImageStorage::kDefaultLimit;
  uint8_t image_media = 0;  // kitty::media bits
};

class Screen {
 public:
  // Null when out of memory; nothing stays allocated then.
  static Screen* create(const Allocator& allocator, const ScreenOptions& options);
  static void destroy(Screen* screen);

  explicit Screen(const Allocator& allocator);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const Allocator& allocator() const { return allocator_; }
  PageList& pages() { return pages_; }
  const PageList& pages() const { return pages_; }
  Cursor& cursor() { return cursor_; }
  const Cursor& cursor() const { return cursor_; }
  kitty::ImageStorage& images() { return images_; }
  const kitty::ImageStorage& images() const { return images_; }

  // Cursor movement; callers keep the target inside the active area.
  void cursorDown(uint16_t n);
  void cursorAbsolute(uint16_t x, uint16_t y);
  // The cursor's own row, column x: no walk through the page list.
  void cursorToColumn(uint16_t x);
  void cursorReload();
  Expected<void, ScreenError> cursorDownScroll();
  // The last cell of the row above the cursor row (which may be the last row
  // of the previous page) with its row and page; all null on the first row.
  struct EdgeCell {
    Page* page = nullptr;
    Row* row = nullptr;
    Cell* cell = nullptr;
  };
  EdgeCell cursorCellEndOfPrevRow();

  // Blanking.
  void clearCells(Page& page, Row& row, uint16_t first, uint16_t count);
  void clearRows(Point top, std::optional<Point> bottom, bool protected_only);
  void cursorResetWrap();
  void splitWideAtEdges(uint16_t end);
  // The cell erase operations fill with: the cursor's background, if any.
  Cell blankCell() const;

  // Cursor style, hyperlink and graphemes kept registered in its page.
  Expected<void, ScreenError> manualStyleUpdate();
  // The same registration when the cell under the cursor already holds the
  // cursor's style (a redraw writing what is there): the cursor takes a
  // reference on that cell's id, with no hashing. False when it does not.
  bool takeCursorCellStyle();
  Expected<PageNode*, ScreenError> increaseCapacity(PageNode* node, std::optional<CapacityField> field);
  Expected<void, ScreenError> startHyperlink(std::span<const uint8_t> uri,
                                             std::optional<std::span<const uint8_t>> explicit_id);
  Expected<void, HyperlinkStartError> startHyperlinkOnce(const CursorHyperlink& link);
  void endHyperlink();
  // A link no longer in use: kept for the next link to take over, or freed.
  void retireHyperlink(CursorHyperlink* link);
  Expected<void, ScreenError> cursorSetHyperlink();
  // Drops code points beyond the per-cell bound.
  Expected<void, ScreenError> appendGrapheme(Cell& cell, uint32_t cp);

  // The cursor's caches agree with its pin, and its ids are live in its page.
  bool cursorConsistent() const;

  std::optional<SavedCursor> saved_cursor;
  CharsetState charset;
  bool no_scrollback = false;
  ProtectedMode protected_mode = ProtectedMode::Off;
  SemanticPromptState semantic_prompt;
  KittyKeyboardStack kitty_keyboard;
  std::optional<Selection> selection;
  uint8_t dirty = 0;  // bit 0: the selection changed

 private:
  ~Screen();
  friend class Allocator;

  // The free string space of page holds the cursor link's uri and id.
  bool linkStringsFit(const Page& page) const;

  bool init(const ScreenOptions& options);
  void deinit();
  Page& cursorPage() { return cursor_.page_pin->pin().node->page; }
  void recomputeCursorCache();
  // x, y and the caches from the pin, which moves to the active area's
  // top-left when it left the active area.
  void reloadPosition();
  // After a page list change: when the cursor's node (serial before) was
  // replaced, its style and hyperlink are registered in the new page.
  void adoptReplacedNode(uint64_t before);
  void moveCursorPin(Pin target);
  Expected<void, ScreenError> discardTopRow(uint64_t before);
  void changeCursorPage(Pin target);
  // startHyperlinkOnce, growing the page and retrying while that can help.
  Expected<void, ScreenError> registerHyperlink(const CursorHyperlink& link);
  void reregisterHyperlink(CursorHyperlink* link, std::string_view failure);
  Expected<void, ScreenError> splitCursorPage();
  Expected<void, ScreenError> growStyles();
  Expected<uint16_t, SetError> addCursorPageStyle();

  Expected<void, ScreenError> addCursorStyle();
  void fillBlank(Page& page, Row& row, uint16_t first, uint16_t count);
  void checkCursor() const;
  Expected<void, ScreenError> cursorDownShiftRows();
  Expected<PageNode*, ScreenError> copyLastRowAbove(PageNode* node);

  Allocator allocator_;
  PageList pages_;
  Cursor cursor_;
  CursorHyperlink* spare_hyperlink_ = nullptr;  // see retireHyperlink
  kitty::ImageStorage images_;
};

}  // namespace tvt
