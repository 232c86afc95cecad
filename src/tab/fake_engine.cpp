/*
 * Imitates a terminal engine in memory. Bytes enter through vt_write and pass one at a time
 * through a parser that prints cells, moves the cursor or runs a CSI or OSC sequence on the
 * current screen's lines. Grid references read those live lines, while the render calls read a
 * copy: render_state_update takes it, then row_iterator_next, row_cells_update and row_cells_next
 * select a cell before its getters work. The key and mouse encoders append the bytes for the
 * stored event to the caller's buffer, or leave it alone when there is nothing to report.
 */
#include "tab/fake_engine.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tab {

namespace {

constexpr std::uint64_t WIDE_SHIFT = 42;
constexpr std::uint64_t LINK_BIT = std::uint64_t{1} << 45;
constexpr std::uint64_t ROW_WRAP_BIT = std::uint64_t{1} << 32;

bool is_wide(std::uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) || (cp >= 0x1F900 && cp <= 0x1F9FF) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

// Covers joiners, variation selectors and skin tones as well as accents. The skin tones also fall
// in a range of is_wide, so print has to test for combining first.
bool is_combining(std::uint32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

// Packs a cell into one word: bits 0-1 tell the kind of content, bits 2-22 hold the first
// codepoint, bits 42-43 the width and bit 45 the link flag. A lone "A" (0x41) puts 0x104 in the
// low bits; a combining mark after it makes that 0x105. The cell_ getters below undo this layout
// and must change with it.
std::uint64_t encode_cell(const FakeEngine::Cell& cell) {
  std::uint64_t word = 0;
  if (!cell.codepoints.empty()) {
    word |= static_cast<std::uint64_t>(cell.codepoints.front() & 0x1FFFFF) << 2;
    if (cell.codepoints.size() > 1) word |= 1;
  } else if (cell.bg_content) {
    word |= 3;
  }
  word |= static_cast<std::uint64_t>(cell.wide & 3) << WIDE_SHIFT;
  if (cell.link) word |= LINK_BIT;
  return word;
}

// Here -1 means no digit seen yet, so an omitted parameter counts as 0: ";5" gives {0, 5} and an
// empty body gives no parameters. Other characters are skipped, so "?1049;25" gives {1049, 25}.
std::vector<int> csi_params(std::string_view body) {
  std::vector<int> params;
  int current = -1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      current = (current < 0 ? 0 : current * 10) + (c - '0');
      // The cap stops a long run of digits from overflowing int, and lets a mode number fit in 16
      // bits.
      current = std::min(current, 65535);
    } else if (c == ';') {
      params.push_back(current < 0 ? 0 : current);
      current = -1;
    }
  }
  if (current >= 0 || !params.empty()) params.push_back(current < 0 ? 0 : current);
  return params;
}

}  // namespace

FakeEngine::FakeEngine(std::uint16_t cols, std::uint16_t rows, std::size_t max_scrollback_lines)
    : cols_(cols), rows_(rows), max_scrollback_(max_scrollback_lines) {
  // Both screens start with a full set of rows, because active_line indexes them without a check.
  for (std::uint16_t i = 0; i < rows_; ++i) {
    lines_.push_back(blank_line());
    alt_lines_.push_back(blank_line());
  }
}

TabEngineFactory FakeEngine::factory() {
  return [](std::uint16_t cols, std::uint16_t rows, std::uint64_t) -> VtResult<std::unique_ptr<TabEngine>> {
    // An empty grid is refused here, since later code subtracts 1 from both sizes and indexes
    // cells directly.
    if (cols == 0 || rows == 0) return vt::VtError::invalid_value();
    return std::unique_ptr<TabEngine>(std::make_unique<FakeEngine>(cols, rows));
  };
}

FakeEngine::Line FakeEngine::blank_line() const { return Line{std::vector<Cell>(cols_), false}; }

FakeEngine::Line& FakeEngine::active_line(std::uint16_t row) { return lines()[active_top() + row]; }

void FakeEngine::set_mode(std::uint16_t mode, bool on) {
  switch (mode) {
    case MODE_BRACKETED_PASTE: bracketed_paste_ = on; break;
    // These modes share one flag, so resetting one of them ends tracking whichever was set.
    case 9:
    case 1000:
    case 1002:
    case 1003: mouse_tracking_ = on; break;
    case 1016: sgr_pixels_ = on; break;
    case 25: cursor_visible_ = on; break;
    case 1049:
      // Setting the mode again while it is on must not wipe the alternate screen. Entering starts
      // from blank lines, and leaving finds the primary lines as they were.
      if (on != alternate_) {
        alternate_ = on;
        if (on) {
          alt_lines_.clear();
          for (std::uint16_t i = 0; i < rows_; ++i) alt_lines_.push_back(blank_line());
        }
        // A pinned line index belongs to the screen that was left, so the view returns to the
        // bottom.
        pinned_top_.reset();
      }
      break;
    default: break;
  }
}

void FakeEngine::set_cursor(std::uint16_t x, std::uint16_t y, bool visible) {
  cx_ = x;
  cy_ = y;
  cursor_visible_ = visible;
}

// Without a pin the view follows the active area. The pin is limited because active_top can
// shrink, for example when a resize adds rows.
std::size_t FakeEngine::viewport_top() const {
  return pinned_top_ ? std::min(*pinned_top_, active_top()) : active_top();
}

// --- byte input ---------------------------------------------------------------

void FakeEngine::vt_write(std::span<const std::uint8_t> bytes) {
  // Parser state lives in members, so a sequence or a UTF-8 character may be split between two
  // writes.
  for (std::uint8_t b : bytes) byte(b);
}

void FakeEngine::byte(std::uint8_t b) {
  switch (parse_) {
    case Parse::Escape:
      if (b == '[') {
        parse_ = Parse::Csi;
        seq_.clear();
      } else if (b == ']') {
        parse_ = Parse::Osc;
        seq_.clear();
      } else {
        // Any other escape is dropped together with this second byte.
        parse_ = Parse::Ground;
      }
      return;
    case Parse::Csi:
      if (b >= 0x40 && b <= 0x7E) {
        parse_ = Parse::Ground;
        // The state is already back to Ground before the handler runs. Bytes past the 64 kept are
        // dropped, but the sequence still ends at its final byte.
        csi(static_cast<char>(b));
      } else if (seq_.size() < 64) {
        seq_ += static_cast<char>(b);
      }
      return;
    case Parse::Osc:
      if (b == 0x07) {
        parse_ = Parse::Ground;
        osc();
      } else if (b == 0x1B) {
        parse_ = Parse::OscEscape;
      } else if (seq_.size() < 4096) {
        seq_ += static_cast<char>(b);
      }
      return;
    case Parse::OscEscape:
      parse_ = Parse::Ground;
      // An OSC string ends with BEL or with ESC and a backslash. ESC followed by anything else
      // discards the string and that byte.
      if (b == '\\') osc();
      return;
    case Parse::Ground: break;
  }
  if (utf8_left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8_cp_ = (utf8_cp_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0) print(utf8_cp_);
      return;
    }
    // A sequence cut short prints one replacement character, and the byte that cut it is then
    // handled as usual, so an ESC here still starts an escape.
    utf8_left_ = 0;
    print(0xFFFD);
  }
  if (b >= 0xC0 && b < 0xF8) {
    // The lead byte gives the number of bytes to follow and the top bits. For E2 82 AC, two bytes
    // are due and the value goes 0x2, 0x82, 0x20AC, which is then printed.
    utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    utf8_cp_ = b & (0x3F >> utf8_left_);
    return;
  }
  switch (b) {
    case 0x1B: parse_ = Parse::Escape; return;
    case '\r': cx_ = 0; return;
    case '\n': line_feed(); return;
    case 0x08:
      if (cx_ > 0) --cx_;
      return;
    case 0x07:
      if (bell_) bell_();
      return;
    default: break;
  }
  // Remaining control codes and DEL do nothing. A stray continuation byte or an impossible lead
  // byte prints a replacement character.
  if (b >= 0x20 && b < 0x7F) print(b);
  else if (b >= 0x80) print(0xFFFD);
}

// Keeps the column. Above the last row only the cursor moves; on the last row a new line is
// appended, which pushes the active area down by one while cy_ stays.
void FakeEngine::line_feed() {
  if (cy_ + 1 < rows_) {
    ++cy_;
    return;
  }
  lines().push_back(blank_line());
  // The alternate screen keeps no history, so it drops its top line at once. The primary screen
  // drops its oldest line only beyond the scrollback limit.
  if (alternate_ || lines().size() > rows_ + max_scrollback_) lines().pop_front();
}

void FakeEngine::print(std::uint32_t cp) {
  // A mark joins the character left of the cursor, stepping back over the second half of a wide
  // one. At column 0, or after a cell without text, it takes a cell of its own.
  if (is_combining(cp) && cx_ > 0) {
    Line& line = active_line(cy_);
    std::uint16_t x = cx_ - 1;
    if (line.cells[x].wide == WIDE_SPACER_TAIL && x > 0) --x;
    if (!line.cells[x].codepoints.empty()) {
      line.cells[x].codepoints.push_back(cp);
      return;
    }
  }
  // On a one-column screen a wide character could never fit, so it is stored as narrow.
  const bool wide = is_wide(cp) && cols_ > 1;
  // Wrapping waits for the next character: after the 80th on an 80-column line cx_ is 80, and only
  // then does another one wrap. A wide character at cx_ 79 also wraps, as it needs 81 columns. The
  // flag must be set before line_feed, which changes the line that cy_ refers to.
  if (cx_ + (wide ? 2 : 1) > cols_) {
    active_line(cy_).wrapped = true;
    cx_ = 0;
    line_feed();
  }
  Line& line = active_line(cy_);
  Cell& cell = line.cells[cx_];
  cell = Cell{{cp}, pen_, wide ? WIDE_WIDE : WIDE_NARROW, pen_link_, std::nullopt};
  ++cx_;
  if (wide) {
    // The second half has no text but carries the same style and link, so both cover the full
    // width.
    line.cells[cx_] = Cell{{}, pen_, WIDE_SPACER_TAIL, pen_link_, std::nullopt};
    ++cx_;
  }
}

void FakeEngine::csi(char final_byte) {
  const bool priv = !seq_.empty() && seq_.front() == '?';
  const std::vector<int> params = csi_params(seq_);
  const int first = params.empty() ? 0 : params.front();
  switch (final_byte) {
    case 'n':
      if (first == 6 && write_back_) {
        // The report counts from 1, so the top left corner is sent as "1;1".
        const std::string reply = "\x1b[" + std::to_string(cy_ + 1) + ";" + std::to_string(cx_ + 1) + "R";
        write_back_({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()});
      }
      break;
    case 'h':
    case 'l':
      if (priv) {
        for (int mode : params) set_mode(static_cast<std::uint16_t>(mode), final_byte == 'h');
      }
      break;
    case 'H':
      // Parameters count from 1, and a missing or zero one means 1: "5;10" sets cy_ to 4 and cx_
      // to 9. Values past the edge stop at the last row or column.
      cy_ = static_cast<std::uint16_t>(std::clamp(params.size() > 0 ? params[0] : 1, 1, int{rows_}) - 1);
      cx_ = static_cast<std::uint16_t>(std::clamp(params.size() > 1 ? params[1] : 1, 1, int{cols_}) - 1);
      break;
    case 'J':
      if (first == 2) {
        for (std::uint16_t r = 0; r < rows_; ++r) active_line(r) = blank_line();
      }
      break;
    case 'K':
      for (std::uint16_t x = cx_; x < cols_; ++x) active_line(cy_).cells[x] = Cell{};
      break;
    case 'm': sgr(params); break;
    default: break;
  }
}

// Applies the codes from left to right, so a reset in the middle clears only what came before it.
void FakeEngine::sgr(const std::vector<int>& params) {
  if (params.empty()) {
    pen_ = CellStyle{};
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) pen_ = CellStyle{};
    else if (p == 1) pen_.bold = true;
    else if (p == 3) pen_.italic = true;
    else if (p == 4) pen_.underline = 1;
    else if (p == 7) pen_.inverse = true;
    else if (p >= 30 && p <= 37) pen_.fg = {StyleColor::Tag::Palette, static_cast<std::uint8_t>(p - 30), {}};
    else if (p >= 40 && p <= 47) pen_.bg = {StyleColor::Tag::Palette, static_cast<std::uint8_t>(p - 40), {}};
    else if (p == 39) pen_.fg = {};
    else if (p == 49) pen_.bg = {};
    else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
      StyleColor color{StyleColor::Tag::Rgb, 0,
                       {static_cast<std::uint8_t>(params[i + 2]), static_cast<std::uint8_t>(params[i + 3]),
                        static_cast<std::uint8_t>(params[i + 4])}};
      (p == 38 ? pen_.fg : pen_.bg) = color;
      // Skips the mode and the three channels, which would otherwise be read as codes. In
      // "38;2;255;128;0;1" the loop goes on at the final 1 and sets bold.
      i += 4;
    }
  }
}

void FakeEngine::osc() {
  const std::size_t semi = seq_.find(';');
  if (semi == std::string::npos) return;
  const std::string number = seq_.substr(0, semi);
  const std::string rest = seq_.substr(semi + 1);
  if (number == "0" || number == "2") {
    title_ = rest;
  } else if (number == "8") {
    // Link parameters come before this second semicolon and are ignored. An empty target closes
    // the link, and text printed afterwards has none.
    const std::size_t uri = rest.find(';');
    if (uri == std::string::npos) return;
    const std::string target = rest.substr(uri + 1);
    pen_link_ = target.empty() ? std::nullopt : std::optional<std::string>(target);
  }
}

// Cuts or pads lines without reflowing them, so cells beyond a narrower width are lost. Both
// screens change together, since a later switch relies on lines being cols_ wide and at least
// rows_ in number. Extra lines after a loss of rows become history.
VtResult<void> FakeEngine::resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t, std::uint32_t) {
  if (cols == 0 || rows == 0) return vt::VtError::invalid_value();
  for (auto* set : {&lines_, &alt_lines_}) {
    for (Line& line : *set) line.cells.resize(cols);
    while (set->size() < rows) set->push_back(Line{std::vector<Cell>(cols), false});
  }
  cols_ = cols;
  rows_ = rows;
  // This also brings a cursor that was waiting to wrap back onto the last column.
  cx_ = std::min<std::uint16_t>(cx_, cols_ - 1);
  cy_ = std::min<std::uint16_t>(cy_, rows_ - 1);
  return {};
}

void FakeEngine::scroll_viewport(ViewportScroll target) {
  switch (target.kind) {
    case ViewportScroll::Kind::Top: pinned_top_ = 0; break;
    case ViewportScroll::Kind::Bottom: pinned_top_.reset(); break;
    case ViewportScroll::Kind::Delta: {
      const auto top = static_cast<std::int64_t>(viewport_top()) + target.delta;
      const auto clamped = std::clamp<std::int64_t>(top, 0, static_cast<std::int64_t>(active_top()));
      if (clamped == static_cast<std::int64_t>(active_top())) pinned_top_.reset();
      else pinned_top_ = static_cast<std::size_t>(clamped);
      break;
    }
  }
}

VtResult<Scrollbar> FakeEngine::scrollbar() {
  if (scrollbar_unreadable_) return vt::VtError::invalid_value();
  return Scrollbar{lines().size(), viewport_top(), rows_};
}

VtResult<bool> FakeEngine::mode(std::uint16_t mode) {
  if (mode == MODE_BRACKETED_PASTE) return bracketed_paste_;
  if (mode == 25) return cursor_visible_;
  return vt::VtError::invalid_value();
}

VtResult<void> FakeEngine::set_write_back(WriteBackHandler handler) {
  write_back_ = std::move(handler);
  return {};
}
VtResult<void> FakeEngine::set_bell(BellHandler handler) {
  bell_ = std::move(handler);
  return {};
}
VtResult<void> FakeEngine::set_color_scheme(ColorSchemeHandler handler) {
  color_scheme_ = std::move(handler);
  return {};
}
VtResult<void> FakeEngine::set_default_colors(const DefaultColors& colors) {
  default_colors_ = colors;
  return {};
}

// --- grid references ---------------------------------------------------------

VtResult<GridRef> FakeEngine::grid_ref(GridPoint point) {
  if (point.x >= cols_) return vt::VtError::invalid_value();
  std::size_t index = point.y;
  switch (point.tag) {
    case GridPoint::Tag::Viewport:
      if (point.y >= rows_) return vt::VtError::invalid_value();
      index = viewport_top() + point.y;
      break;
    case GridPoint::Tag::Active:
      if (point.y >= rows_) return vt::VtError::invalid_value();
      index = active_top() + point.y;
      break;
    case GridPoint::Tag::Screen: break;
    case GridPoint::Tag::History:
      if (point.y >= active_top()) return vt::VtError::invalid_value();
      break;
  }
  if (index >= lines().size()) return vt::VtError::invalid_value();
  return GridRef{&lines()[index], point.x, 0};
}

const FakeEngine::Line* FakeEngine::line_at(const GridRef& ref) const { return static_cast<const Line*>(ref.node); }

VtResult<std::uint64_t> FakeEngine::grid_ref_cell(const GridRef& ref) {
  if (!ref.node) return vt::VtError::invalid_value();
  return encode_cell(line_at(ref)->cells[ref.x]);
}

VtResult<std::uint64_t> FakeEngine::grid_ref_row(const GridRef& ref) {
  if (!ref.node) return vt::VtError::invalid_value();
  return line_at(ref)->wrapped ? ROW_WRAP_BIT : std::uint64_t{0};
}

VtResult<std::size_t> FakeEngine::grid_ref_graphemes(const GridRef& ref, std::span<std::uint32_t> out) {
  if (!ref.node) return vt::VtError::invalid_value();
  const auto& cps = line_at(ref)->cells[ref.x].codepoints;
  // A short buffer is left untouched and the error carries the size needed, so the caller can
  // retry with enough room.
  if (cps.size() > out.size()) return vt::VtError::out_of_space(cps.size());
  std::copy(cps.begin(), cps.end(), out.begin());
  return cps.size();
}

VtResult<std::size_t> FakeEngine::grid_ref_hyperlink_uri(const GridRef& ref, std::span<std::uint8_t> out) {
  if (!ref.node) return vt::VtError::invalid_value();
  const auto& link = line_at(ref)->cells[ref.x].link;
  // A length of zero tells the caller that the cell has no link.
  if (!link) return std::size_t{0};
  if (link->size() > out.size()) return vt::VtError::out_of_space(link->size());
  std::copy(link->begin(), link->end(), out.begin());
  return link->size();
}

VtResult<std::uint32_t> FakeEngine::cell_codepoint(std::uint64_t cell) {
  // Kinds 2 and 3 hold no text, so the codepoint bits are not read.
  if ((cell & 3) >= 2) return std::uint32_t{0};
  return static_cast<std::uint32_t>((cell >> 2) & 0x1FFFFF);
}
VtResult<std::int32_t> FakeEngine::cell_wide(std::uint64_t cell) {
  return static_cast<std::int32_t>((cell >> WIDE_SHIFT) & 3);
}
VtResult<bool> FakeEngine::cell_has_hyperlink(std::uint64_t cell) { return (cell & LINK_BIT) != 0; }
VtResult<bool> FakeEngine::row_is_wrapped(std::uint64_t row) { return (row & ROW_WRAP_BIT) != 0; }

// --- render snapshot ---------------------------------------------------------

VtResult<void> FakeEngine::render_state_update() {
  // Needs rows_ lines from viewport_top on, which holds because the pin never goes below
  // active_top. Copying whole lines keeps the rendered frame stable while more bytes arrive.
  snapshot_.assign(lines().begin() + static_cast<std::ptrdiff_t>(viewport_top()),
                   lines().begin() + static_cast<std::ptrdiff_t>(viewport_top() + rows_));
  snap_cols_ = cols_;
  snap_rows_ = rows_;
  const std::size_t cursor_row = active_top() + cy_;
  if (cursor_row >= viewport_top() && cursor_row < viewport_top() + rows_) {
    snap_cursor_ = CursorViewport{cx_, static_cast<std::uint16_t>(cursor_row - viewport_top()), false};
  } else {
    snap_cursor_.reset();
  }
  // Old positions could lie outside the new copy, so both walks start again.
  row_index_.reset();
  row_cells_row_.reset();
  cell_index_.reset();
  return {};
}

VtResult<RenderColors> FakeEngine::render_state_colors() {
  RenderColors colors{{0, 0, 0}, {0xFF, 0xFF, 0xFF}, std::nullopt, {}};
  if (default_colors_) {
    colors.background = default_colors_->background;
    colors.foreground = default_colors_->foreground;
    colors.palette = default_colors_->palette;
  } else {
    for (std::size_t i = 0; i < colors.palette.size(); ++i) colors.palette[i] = palette_entry(static_cast<std::uint8_t>(i));
  }
  return colors;
}

// Before defaults are set, entry i is the gray (i, i, i), which gives every index a colour of its
// own.
Rgb FakeEngine::palette_entry(std::uint8_t index) const {
  if (default_colors_) return default_colors_->palette[index];
  return {index, index, index};
}

VtResult<std::optional<CursorViewport>> FakeEngine::render_state_cursor_viewport() { return snap_cursor_; }

// Accepts the state without storing it, so nothing here depends on dirty tracking.
VtResult<void> FakeEngine::render_state_set_dirty(RenderDirty) { return {}; }

VtResult<void> FakeEngine::row_iterator_update() {
  row_index_.reset();
  return {};
}

// The first call after an update selects row 0. At the end the last row stays selected.
bool FakeEngine::row_iterator_next() {
  const std::size_t next = row_index_ ? *row_index_ + 1 : 0;
  if (next >= snapshot_.size()) return false;
  row_index_ = next;
  return true;
}

VtResult<void> FakeEngine::row_set_dirty(bool) {
  if (!row_index_) return vt::VtError::invalid_value();
  return {};
}

VtResult<void> FakeEngine::row_cells_update() {
  if (!row_index_) return vt::VtError::invalid_value();
  // Ties the cell walk to the row selected now; moving the row iterator on does not move the cells
  // until this is called again.
  row_cells_row_ = row_index_;
  cell_index_.reset();
  return {};
}

bool FakeEngine::row_cells_next() {
  if (!row_cells_row_) return false;
  const std::size_t next = cell_index_ ? *cell_index_ + 1 : 0;
  if (next >= snapshot_[*row_cells_row_].cells.size()) return false;
  cell_index_ = next;
  return true;
}

// Null until both a row and a cell are selected, which the getters report as an invalid value.
const FakeEngine::Cell* FakeEngine::snapshot_cell() const {
  if (!row_cells_row_ || !cell_index_) return nullptr;
  return &snapshot_[*row_cells_row_].cells[*cell_index_];
}

VtResult<std::uint64_t> FakeEngine::row_cells_raw() {
  const Cell* cell = snapshot_cell();
  if (!cell) return vt::VtError::invalid_value();
  return encode_cell(*cell);
}

VtResult<CellStyle> FakeEngine::row_cells_style() {
  const Cell* cell = snapshot_cell();
  if (!cell) return vt::VtError::invalid_value();
  return cell->style;
}

VtResult<std::optional<Rgb>> FakeEngine::row_cells_bg_color() {
  const Cell* cell = snapshot_cell();
  if (!cell) return vt::VtError::invalid_value();
  // A background stored as the cell's content wins over its style. An empty result means the
  // default background, and inverse is left for the caller to apply.
  if (cell->bg_content) return cell->bg_content;
  if (cell->style.bg.tag == StyleColor::Tag::Rgb) return std::optional<Rgb>(cell->style.bg.rgb);
  if (cell->style.bg.tag == StyleColor::Tag::Palette) {
    return std::optional<Rgb>(palette_entry(cell->style.bg.palette));
  }
  return std::optional<Rgb>();
}

VtResult<std::optional<Rgb>> FakeEngine::row_cells_fg_color() {
  const Cell* cell = snapshot_cell();
  if (!cell) return vt::VtError::invalid_value();
  if (cell->style.fg.tag == StyleColor::Tag::Rgb) return std::optional<Rgb>(cell->style.fg.rgb);
  if (cell->style.fg.tag == StyleColor::Tag::Palette) {
    return std::optional<Rgb>(palette_entry(cell->style.fg.palette));
  }
  return std::optional<Rgb>();
}

VtResult<std::uint32_t> FakeEngine::row_cells_graphemes_len() {
  const Cell* cell = snapshot_cell();
  if (!cell) return vt::VtError::invalid_value();
  return static_cast<std::uint32_t>(cell->codepoints.size());
}

VtResult<void> FakeEngine::row_cells_graphemes_buf(std::span<std::uint32_t> out) {
  const Cell* cell = snapshot_cell();
  // Size the buffer with row_cells_graphemes_len first: unlike the grid reference call, this error
  // does not give the size needed.
  if (!cell || out.size() < cell->codepoints.size()) return vt::VtError::invalid_value();
  std::copy(cell->codepoints.begin(), cell->codepoints.end(), out.begin());
  return {};
}

// --- encoders ------------------------------------------------------------------

VtResult<void> FakeEngine::key_encoder_encode(std::vector<std::uint8_t>& out) {
  if (key_.action == KeyAction::Release) return {};
  auto put = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  const bool ctrl = (key_.mods & 2) != 0;
  const bool alt = (key_.mods & 4) != 0;
  // These keys return before the modifiers are looked at, so Ctrl and Alt do not change their
  // bytes.
  switch (key_.key) {
    case 58: put("\r"); return {};       // Enter
    case 53: put("\x7f"); return {};     // Backspace
    case 64: put("\t"); return {};       // Tab
    case 120: put("\x1b"); return {};    // Escape
    case 75: put("\x1b[B"); return {};   // ArrowDown
    case 76: put("\x1b[D"); return {};   // ArrowLeft
    case 77: put("\x1b[C"); return {};   // ArrowRight
    case 78: put("\x1b[A"); return {};   // ArrowUp
    default: break;
  }
  if (ctrl && key_.key >= 20 && key_.key <= 45) {
    if (alt) put("\x1b");
    // Maps keys 20 to 45 onto control bytes 1 to 26, so key 22 gives 3, the byte for Ctrl+C. Alt
    // puts an ESC in front.
    out.push_back(static_cast<std::uint8_t>(key_.key - 19));
    return {};
  }
  if (key_.utf8 && !key_.utf8->empty()) {
    if (alt) put("\x1b");
    put(*key_.utf8);
  }
  return {};
}

// Nothing to copy, as the encoder reads the tracking and pixel flags directly.
void FakeEngine::mouse_encoder_setopt_from_terminal() {}

VtResult<void> FakeEngine::mouse_encoder_encode(std::vector<std::uint8_t>& out) {
  if (!mouse_tracking_) return {};
  // A cell size of zero would divide by zero below, and a negative position can't be converted to
  // unsigned, so both are raised first.
  const std::uint32_t cw = std::max<std::uint32_t>(mouse_size_.cell_width, 1);
  const std::uint32_t ch = std::max<std::uint32_t>(mouse_size_.cell_height, 1);
  const auto px = static_cast<std::uint32_t>(std::max(mouse_.x, 0.0f));
  const auto py = static_cast<std::uint32_t>(std::max(mouse_.y, 0.0f));
  const std::pair<std::uint32_t, std::uint32_t> cell{px / cw, py / ch};
  if (mouse_.action == MouseAction::Motion) {
    // Motion is reported only while a button is held and, with last-cell tracking, only on
    // entering another cell. Presses and releases update that cell too, so a small move after a
    // press stays silent.
    if (!any_button_) return {};
    if (track_last_cell_ && last_mouse_cell_ == cell) return {};
  }
  last_mouse_cell_ = cell;
  int code = 0;
  if (mouse_.button) {
    switch (*mouse_.button) {
      case MouseButton::Left: code = 0; break;
      case MouseButton::Middle: code = 1; break;
      case MouseButton::Right: code = 2; break;
      case MouseButton::Four: code = 64; break;
      case MouseButton::Five: code = 65; break;
      case MouseButton::Six: code = 66; break;
      case MouseButton::Seven: code = 67; break;
      case MouseButton::Eight: code = 128; break;
      case MouseButton::Nine: code = 129; break;
    }
  } else {
    code = 3;
  }
  if (mouse_.action == MouseAction::Motion) code += 32;
  // Shift adds 4, Alt 8 and Ctrl 16, on top of 32 for motion: dragging with the left button and
  // Ctrl gives 0 + 32 + 16 = 48.
  code += (mouse_.mods & 1 ? 4 : 0) + (mouse_.mods & 4 ? 8 : 0) + (mouse_.mods & 2 ? 16 : 0);
  // Reports count from 1. With cells of 10 by 20, a left press at pixel (25, 40) is in cell (2, 2)
  // and sends "0;3;3", or "0;26;41" in pixel mode. A release keeps its button code and differs
  // only in the final "m".
  const std::uint32_t x = sgr_pixels_ ? px + 1 : cell.first + 1;
  const std::uint32_t y = sgr_pixels_ ? py + 1 : cell.second + 1;
  const std::string report = "\x1b[<" + std::to_string(code) + ";" + std::to_string(x) + ";" + std::to_string(y) +
                             (mouse_.action == MouseAction::Release ? "m" : "M");
  out.insert(out.end(), report.begin(), report.end());
  return {};
}

}  // namespace tab
