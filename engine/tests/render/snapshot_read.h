// Reading a whole render snapshot through the C interface into plain values,
// the way a host walks it, so tests can compare snapshots and look at cells.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"
#include "terminal/terminal_handle.h"
#include "tvt/render.h"
#include "tvt/terminal.h"

// Found by argument lookup, so optional<TvtColorRgb> compares too.
inline bool operator==(const TvtColorRgb& a, const TvtColorRgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

namespace tvt::testing {

// Reads the value only through the member the tag selects. For a tag other than palette or RGB,
// two equal tags are enough, whatever bytes the value holds.
inline bool sameColor(const TvtStyleColor& a, const TvtStyleColor& b) {
  if (a.tag != b.tag) return false;
  if (a.tag == TVT_STYLE_COLOR_PALETTE) return a.value.palette == b.value.palette;
  if (a.tag == TVT_STYLE_COLOR_RGB) {
    return a.value.rgb.r == b.value.rgb.r && a.value.rgb.g == b.value.rgb.g && a.value.rgb.b == b.value.rgb.b;
  }
  return true;
}

// Field by field: the record has padding.
inline bool sameStyle(const TvtStyle& a, const TvtStyle& b) {
  return a.size == b.size && sameColor(a.fg_color, b.fg_color) && sameColor(a.bg_color, b.bg_color) &&
         sameColor(a.underline_color, b.underline_color) && a.bold == b.bold && a.italic == b.italic &&
         a.faint == b.faint && a.blink == b.blink && a.inverse == b.inverse && a.invisible == b.invisible &&
         a.strikethrough == b.strikethrough && a.overline == b.overline && a.underline == b.underline;
}

// One cell copied out of the snapshot, so it can be kept and compared after the iterators have
// moved on. An empty bg or fg means the colour query did not return success.
struct CellRead {
  uint64_t raw = 0;
  TvtStyle style{};
  std::vector<uint32_t> graphemes;
  std::optional<TvtColorRgb> bg;
  std::optional<TvtColorRgb> fg;

  friend bool operator==(const CellRead& a, const CellRead& b) {
    return a.raw == b.raw && sameStyle(a.style, b.style) && a.graphemes == b.graphemes && a.bg == b.bg &&
           a.fg == b.fg;
  }
};

struct RowRead {
  bool dirty = false;
  uint64_t raw = 0;
  std::vector<CellRead> cells;
};

// The rows without their dirty flags, which depend on the update history.
inline bool sameContent(const std::vector<RowRead>& a, const std::vector<RowRead>& b) {
  // Must come before the loop, which indexes b by a's row numbers.
  if (a.size() != b.size()) return false;
  for (size_t y = 0; y < a.size(); ++y) {
    if (a[y].raw != b[y].raw || a[y].cells != b[y].cells) return false;
  }
  return true;
}

// T must be the type the key writes, since the address goes through a void pointer that hides a
// mismatch. A failed query is recorded without stopping the test, and the caller still gets a
// value.
template <typename T, typename Key, typename Get>
T getOk(Get get, Key key) {
  T value{};
  EXPECT_EQ(get(key, &value), TVT_SUCCESS) << "key " << key;
  return value;
}

inline CellRead readCell(TvtRenderStateRowCells* cells) {
  auto get = [&](TvtRenderStateRowCellsData key, void* out) { return tvt_render_state_row_cells_get(cells, key, out); };
  CellRead cell;
  cell.raw = getOk<uint64_t>(get, TVT_RENDER_STATE_ROW_CELLS_DATA_RAW);
  cell.style = getOk<TvtStyle>(get, TVT_RENDER_STATE_ROW_CELLS_DATA_STYLE);
  // The length is asked for first because the next call writes straight into this buffer. For a
  // cell with no graphemes the buffer is empty, and that call is still expected to succeed.
  cell.graphemes.resize(getOk<uint32_t>(get, TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN));
  EXPECT_EQ(get(TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, cell.graphemes.data()), TVT_SUCCESS);
  // Shared by both queries but copied only after a success, so a background left in it can't turn
  // up as the foreground.
  TvtColorRgb color{};
  if (get(TVT_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR, &color) == TVT_SUCCESS) cell.bg = color;
  if (get(TVT_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR, &color) == TVT_SUCCESS) cell.fg = color;
  return cell;
}

// A host's reader: one iterator and one row-cells object, pointed again
// after every update.
class SnapshotReader {
 public:
  SnapshotReader() {
    EXPECT_EQ(tvt_render_state_row_iterator_new(nullptr, &rows_), TVT_SUCCESS);
    EXPECT_EQ(tvt_render_state_row_cells_new(nullptr, &cells_), TVT_SUCCESS);
  }
  ~SnapshotReader() {
    tvt_render_state_row_cells_free(cells_);
    tvt_render_state_row_iterator_free(rows_);
  }
  // A copy would hold the same two handles, and both destructors would free them.
  SnapshotReader(const SnapshotReader&) = delete;
  SnapshotReader& operator=(const SnapshotReader&) = delete;

  std::vector<RowRead> rows(TvtRenderState* state) {
    EXPECT_EQ(tvt_render_state_get(state, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &rows_), TVT_SUCCESS);
    std::vector<RowRead> out;
    while (tvt_render_state_row_iterator_next(rows_)) {
      RowRead row;
      EXPECT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_DIRTY, &row.dirty), TVT_SUCCESS);
      EXPECT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_RAW, &row.raw), TVT_SUCCESS);
      // Points the shared cells object at the current row, so it has to run before the cell loop.
      // Each readCell then sees the cell that the last next call stepped to.
      EXPECT_EQ(tvt_render_state_row_get(rows_, TVT_RENDER_STATE_ROW_DATA_CELLS, &cells_), TVT_SUCCESS);
      while (tvt_render_state_row_cells_next(cells_)) row.cells.push_back(readCell(cells_));
      out.push_back(std::move(row));
    }
    return out;
  }

  // Indices of the rows whose dirty flag is set.
  std::vector<size_t> dirtyRows(TvtRenderState* state) {
    std::vector<size_t> out;
    // Reads the whole snapshot, cells included, and leaves the flags set; only markDrawn clears
    // them.
    const std::vector<RowRead> all = rows(state);
    for (size_t y = 0; y < all.size(); ++y) {
      if (all[y].dirty) out.push_back(y);
    }
    return out;
  }

  // What a host does after drawing: every row clean, level 0.
  void markDrawn(TvtRenderState* state) {
    // An earlier walk leaves the iterator at its end, so it is fetched again before this one.
    EXPECT_EQ(tvt_render_state_get(state, TVT_RENDER_STATE_DATA_ROW_ITERATOR, &rows_), TVT_SUCCESS);
    const bool clean = false;
    while (tvt_render_state_row_iterator_next(rows_)) {
      EXPECT_EQ(tvt_render_state_row_set(rows_, TVT_RENDER_STATE_ROW_OPT_DIRTY, &clean), TVT_SUCCESS);
    }
    // The snapshot's level is set apart from the row flags, so both are written here.
    const TvtRenderStateDirty level = TVT_RENDER_STATE_DIRTY_FALSE;
    EXPECT_EQ(tvt_render_state_set(state, TVT_RENDER_STATE_OPT_DIRTY, &level), TVT_SUCCESS);
  }

  // Borrowed handles: the reader still frees them, and rows() and markDrawn() move them.
  TvtRenderStateRowIterator* iterator() { return rows_; }
  TvtRenderStateRowCells* cells() { return cells_; }

 private:
  TvtRenderStateRowIterator* rows_ = nullptr;
  TvtRenderStateRowCells* cells_ = nullptr;
};

inline TvtRenderStateDirty dirtyLevel(const TvtRenderState* state) {
  // Starts at a value that differs from the clean level 0, so a failed query that writes nothing
  // does not look clean.
  TvtRenderStateDirty level = -1;
  EXPECT_EQ(tvt_render_state_get(state, TVT_RENDER_STATE_DATA_DIRTY, &level), TVT_SUCCESS);
  return level;
}

inline Terminal& internal(TvtTerminal* terminal) { return TerminalHandle::from(terminal)->terminal(); }

// Program output made of text and C0 controls: controls go through the byte
// stream, text (UTF-8) is printed code point by code point with the
// terminal's print operation.
inline void write(TvtTerminal* terminal, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    // Only the control byte itself takes this path. After an ESC, the following printable bytes
    // would be printed as text, so escape sequences don't work here.
    if (lead < 0x20) {
      tvt_terminal_vt_write(terminal, &lead, 1);
      ++i;
      continue;
    }
    // The lead byte alone decides the length: 0xC3 gives 2, 0xE4 gives 3, 0xF0 gives 4. Input must
    // be complete, valid UTF-8, as continuation bytes are not checked.
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the lead's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E4 B8 AD starts as 0x4, becomes 0x138, then 0x4E2D.
    uint32_t cp = len == 1 ? lead : lead & (0x3F >> (len - 1));
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    // A failed print returns from this function at once, leaving the remaining bytes unwritten,
    // while the calling test carries on.
    ASSERT_TRUE(internal(terminal).print(cp)) << std::hex << cp;
    i += len;
  }
}

}  // namespace tvt::testing
