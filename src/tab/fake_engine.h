#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tab/tab_engine.h"

namespace tab {

// A small stand-in for the engine terminal: a line screen with scrollback
// that understands printable UTF-8 (wide characters and combining marks
// roughly), CR, LF, BS, BEL, cursor home and erase, a few SGR attributes,
// the mode switches a tab asks about (bracketed paste, mouse tracking and
// SGR pixel reports, the alternate screen), OSC 0/2 titles and OSC 8 links,
// and answers CSI 6n through the write-back handler. Tests can also place
// cells directly. Keys encode in the legacy form, mouse reports in SGR form.
class FakeEngine final : public TabEngine {
 public:
  struct Cell {
    std::vector<std::uint32_t> codepoints;  // empty: an empty cell
    CellStyle style;
    std::int32_t wide = WIDE_NARROW;
    std::optional<std::string> link;
    std::optional<Rgb> bg_content;  // a background-only cell
  };
  struct Line {
    std::vector<Cell> cells;
    bool wrapped = false;
  };

  FakeEngine(std::uint16_t cols, std::uint16_t rows, std::size_t max_scrollback_lines = 1000);

  static TabEngineFactory factory();

  // Direct access for tests: the line of the active area at `row`.
  Line& active_line(std::uint16_t row);
  void set_title(std::string title) { title_ = std::move(title); }
  void set_mode(std::uint16_t mode, bool on);
  void set_cursor(std::uint16_t x, std::uint16_t y, bool visible);
  void set_scrollbar_unreadable(bool v) { scrollbar_unreadable_ = v; }
  const std::vector<std::uint8_t>& written() const { return written_; }
  const std::optional<DefaultColors>& default_colors() const { return default_colors_; }
  const MouseEncoderSize& mouse_size() const { return mouse_size_; }
  // Plain text of the viewport, rows joined with "\n", blanks trimmed.
  std::string viewport_text() const;

  void vt_write(std::span<const std::uint8_t> bytes) override;
  VtResult<void> resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                        std::uint32_t cell_height_px) override;
  void scroll_viewport(ViewportScroll target) override;
  VtResult<std::uint16_t> cols() override { return cols_; }
  VtResult<std::uint16_t> rows() override { return rows_; }
  VtResult<std::int32_t> active_screen() override { return alternate_ ? 1 : 0; }
  VtResult<std::uint8_t> kitty_keyboard_flags() override { return std::uint8_t{0}; }
  VtResult<Scrollbar> scrollbar() override;
  VtResult<bool> mouse_tracking() override { return mouse_tracking_; }
  VtResult<std::string> title() override { return title_; }
  VtResult<bool> mode(std::uint16_t mode) override;

  VtResult<void> set_write_back(WriteBackHandler handler) override;
  VtResult<void> set_bell(BellHandler handler) override;
  VtResult<void> set_color_scheme(ColorSchemeHandler handler) override;
  VtResult<void> set_default_colors(const DefaultColors& colors) override;

  VtResult<GridRef> grid_ref(GridPoint point) override;
  VtResult<std::uint64_t> grid_ref_cell(const GridRef& ref) override;
  VtResult<std::uint64_t> grid_ref_row(const GridRef& ref) override;
  VtResult<std::size_t> grid_ref_graphemes(const GridRef& ref, std::span<std::uint32_t> out) override;
  VtResult<std::size_t> grid_ref_hyperlink_uri(const GridRef& ref, std::span<std::uint8_t> out) override;
  VtResult<std::uint32_t> cell_codepoint(std::uint64_t cell) override;
  VtResult<std::int32_t> cell_wide(std::uint64_t cell) override;
  VtResult<bool> cell_has_hyperlink(std::uint64_t cell) override;
  VtResult<bool> row_is_wrapped(std::uint64_t row) override;

  VtResult<void> render_state_update() override;
  VtResult<std::uint16_t> render_state_cols() override { return snap_cols_; }
  VtResult<std::uint16_t> render_state_rows() override { return snap_rows_; }
  VtResult<RenderColors> render_state_colors() override;
  VtResult<bool> render_state_cursor_visible() override { return cursor_visible_; }
  VtResult<bool> render_state_cursor_blinking() override { return false; }
  VtResult<CursorVisualStyle> render_state_cursor_visual_style() override { return CursorVisualStyle::Block; }
  VtResult<std::optional<CursorViewport>> render_state_cursor_viewport() override;
  VtResult<void> render_state_set_dirty(RenderDirty level) override;
  VtResult<void> row_iterator_update() override;
  bool row_iterator_next() override;
  VtResult<void> row_set_dirty(bool dirty) override;
  VtResult<void> row_cells_update() override;
  bool row_cells_next() override;
  VtResult<std::uint64_t> row_cells_raw() override;
  VtResult<CellStyle> row_cells_style() override;
  VtResult<std::optional<Rgb>> row_cells_bg_color() override;
  VtResult<std::optional<Rgb>> row_cells_fg_color() override;
  VtResult<std::uint32_t> row_cells_graphemes_len() override;
  VtResult<void> row_cells_graphemes_buf(std::span<std::uint32_t> out) override;

  void key_encoder_setopt_from_terminal() override {}
  void key_event_set(const KeyEventFields& fields) override { key_ = fields; }
  VtResult<void> key_encoder_encode(std::vector<std::uint8_t>& out) override;

  void mouse_encoder_setopt_from_terminal() override;
  void mouse_encoder_set_size(const MouseEncoderSize& size) override { mouse_size_ = size; }
  void mouse_encoder_set_any_button_pressed(bool pressed) override { any_button_ = pressed; }
  void mouse_encoder_set_track_last_cell(bool track) override { track_last_cell_ = track; }
  void mouse_event_set(const MouseEventFields& fields) override { mouse_ = fields; }
  VtResult<void> mouse_encoder_encode(std::vector<std::uint8_t>& out) override;

 private:
  enum class Parse { Ground, Escape, Csi, Osc, OscEscape };

  std::deque<Line>& lines() { return alternate_ ? alt_lines_ : lines_; }
  const std::deque<Line>& lines() const { return alternate_ ? alt_lines_ : lines_; }
  std::size_t active_top() const { return lines().size() - rows_; }
  std::size_t viewport_top() const;
  Line blank_line() const;
  void byte(std::uint8_t b);
  void print(std::uint32_t cp);
  void line_feed();
  void csi(char final_byte);
  void osc();
  void sgr(const std::vector<int>& params);
  const Cell* snapshot_cell() const;
  // The palette the fake starts with is a grey ramp; the host's default
  // palette replaces it.
  Rgb palette_entry(std::uint8_t index) const;
  const Line* line_at(const GridRef& ref) const;

  std::uint16_t cols_;
  std::uint16_t rows_;
  std::size_t max_scrollback_;
  std::deque<Line> lines_;
  std::deque<Line> alt_lines_;
  bool alternate_ = false;
  std::uint16_t cx_ = 0;
  std::uint16_t cy_ = 0;
  bool cursor_visible_ = true;
  std::optional<std::size_t> pinned_top_;  // none: following the active area
  CellStyle pen_;
  std::optional<std::string> pen_link_;
  std::string title_;
  bool bracketed_paste_ = false;
  bool mouse_tracking_ = false;
  bool sgr_pixels_ = false;
  bool scrollbar_unreadable_ = false;

  Parse parse_ = Parse::Ground;
  std::string seq_;
  std::uint32_t utf8_cp_ = 0;
  int utf8_left_ = 0;

  WriteBackHandler write_back_;
  BellHandler bell_;
  ColorSchemeHandler color_scheme_;
  std::optional<DefaultColors> default_colors_;
  std::vector<std::uint8_t> written_;

  std::vector<Line> snapshot_;
  std::uint16_t snap_cols_ = 0;
  std::uint16_t snap_rows_ = 0;
  std::optional<CursorViewport> snap_cursor_;
  std::optional<std::size_t> row_index_;
  std::optional<std::size_t> row_cells_row_;
  std::optional<std::size_t> cell_index_;

  KeyEventFields key_;
  MouseEventFields mouse_;
  MouseEncoderSize mouse_size_;
  bool any_button_ = false;
  bool track_last_cell_ = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_mouse_cell_;
};

}  // namespace tab
