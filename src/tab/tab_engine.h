#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vt_grid_ref.h"
#include "vt_key_event.h"
#include "vt_mouse_encoder.h"
#include "vt_mouse_event.h"
#include "vt_render_state.h"
#include "vt_row_cells.h"
#include "vt_result.h"
#include "vt_terminal.h"

namespace tab {

// What a tab's main thread needs of its engine terminal: the terminal, its
// key and mouse encoders with their reusable events, and its render snapshot
// with the row iterator and row cells. Each call maps onto one engine entry
// point through the binding, named in its comment. One object per tab, used
// only on that tab's main thread.

// The binding's results and records serve the tab layer as they are.
using vt::VtResult;
using Rgb = vt::Rgb;
using StyleColor = vt::StyleColor;
using CellStyle = vt::Style;
using Palette = std::array<Rgb, 256>;
using RenderColors = vt::RenderColors;
using CursorVisualStyle = vt::CursorVisualStyle;
using CursorViewport = vt::CursorViewport;
using Scrollbar = TvtTerminalScrollbar;
using ViewportScroll = vt::VtScroll;
using RenderDirty = vt::RenderDirty;
using MouseEncoderSize = vt::MouseEncoderSize;
using KeyAction = vt::KeyAction;
using MouseAction = vt::MouseAction;
using MouseButton = vt::MouseButton;

// The host's default colours (terminal option keys 11 to 14).
struct DefaultColors {
  Rgb foreground;
  Rgb background;
  Rgb cursor;
  Palette palette{};
  friend bool operator==(const DefaultColors&, const DefaultColors&) = default;
};

// TvtPoint.
struct GridPoint {
  enum class Tag { Active = 0, Viewport = 1, Screen = 2, History = 3 };
  Tag tag = Tag::Viewport;
  std::uint16_t x = 0;
  std::uint32_t y = 0;
};

// TvtGridRef: valid until the terminal next changes.
struct GridRef {
  const void* node = nullptr;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// The fields of a raw cell word.
using CellFields = vt::VtCellFields;
using CellWide = vt::VtCellWide;
using CellContent = vt::VtCellContent;

// Mode values of tvt_terminal_mode_get: DEC private modes by number.
inline constexpr std::uint16_t MODE_BRACKETED_PASTE = 2004;

inline constexpr std::int32_t SCREEN_PRIMARY = 0;

// What tvt_key_event_set_* receive for one key.
struct KeyEventFields {
  KeyAction action = KeyAction::Press;
  std::int32_t key = 0;  // TvtKey
  std::uint16_t mods = 0;
  std::uint16_t consumed_mods = 0;
  std::optional<std::string> utf8;
  std::uint32_t unshifted_codepoint = 0;
};

struct MouseEventFields {
  MouseAction action = MouseAction::Press;
  std::optional<MouseButton> button;
  std::uint16_t mods = 0;
  float x = 0;
  float y = 0;
};

using WriteBackHandler = std::function<void(std::span<const std::uint8_t>)>;
using BellHandler = std::function<void()>;
using ColorSchemeHandler = std::function<std::optional<std::int32_t>()>;

class TabEngine {
 public:
  virtual ~TabEngine() = default;

  // --- terminal -----------------------------------------------------------
  virtual void vt_write(std::span<const std::uint8_t> bytes) = 0;  // tvt_terminal_vt_write
  virtual VtResult<void> resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                                std::uint32_t cell_height_px) = 0;  // tvt_terminal_resize
  virtual void scroll_viewport(ViewportScroll target) = 0;          // tvt_terminal_scroll_viewport
  virtual VtResult<std::uint16_t> cols() = 0;                       // tvt_terminal_get COLS
  virtual VtResult<std::uint16_t> rows() = 0;                       // tvt_terminal_get ROWS
  virtual VtResult<std::int32_t> active_screen() = 0;               // tvt_terminal_get ACTIVE_SCREEN
  virtual VtResult<std::uint8_t> kitty_keyboard_flags() = 0;        // tvt_terminal_get KITTY_KEYBOARD_FLAGS
  virtual VtResult<Scrollbar> scrollbar() = 0;                      // tvt_terminal_get SCROLLBAR
  virtual VtResult<bool> mouse_tracking() = 0;                      // tvt_terminal_get MOUSE_TRACKING
  virtual VtResult<std::string> title() = 0;                        // tvt_terminal_get TITLE
  virtual VtResult<bool> mode(std::uint16_t mode) = 0;              // tvt_terminal_mode_get

  // Host callbacks (tvt_terminal_set keys 1, 2 and 7 with user data key 0).
  virtual VtResult<void> set_write_back(WriteBackHandler handler) = 0;
  virtual VtResult<void> set_bell(BellHandler handler) = 0;
  virtual VtResult<void> set_color_scheme(ColorSchemeHandler handler) = 0;
  // tvt_terminal_set keys 11 to 14.
  virtual VtResult<void> set_default_colors(const DefaultColors& colors) = 0;

  // --- grid references and raw words ---------------------------------------
  virtual VtResult<GridRef> grid_ref(GridPoint point) = 0;  // tvt_terminal_grid_ref
  virtual VtResult<std::uint64_t> grid_ref_cell(const GridRef& ref) = 0;  // tvt_grid_ref_cell
  virtual VtResult<std::uint64_t> grid_ref_row(const GridRef& ref) = 0;   // tvt_grid_ref_row
  // Code points of the cell's grapheme cluster; OutOfSpace carries the count.
  virtual VtResult<std::size_t> grid_ref_graphemes(const GridRef& ref,
                                                   std::span<std::uint32_t> out) = 0;  // tvt_grid_ref_graphemes
  // URI bytes; OutOfSpace carries the length.
  virtual VtResult<std::size_t> grid_ref_hyperlink_uri(const GridRef& ref,
                                                       std::span<std::uint8_t> out) = 0;  // tvt_grid_ref_hyperlink_uri
  virtual VtResult<CellFields> cell_fields(std::uint64_t cell) = 0;  // tvt_cell_get_multi
  virtual VtResult<bool> row_is_wrapped(std::uint64_t row) = 0;            // tvt_row_get WRAP

  // --- render snapshot -------------------------------------------------------
  virtual VtResult<void> render_state_update() = 0;                 // tvt_render_state_update
  virtual VtResult<std::uint16_t> render_state_cols() = 0;          // tvt_render_state_get COLS
  virtual VtResult<std::uint16_t> render_state_rows() = 0;          // tvt_render_state_get ROWS
  virtual VtResult<RenderColors> render_state_colors() = 0;         // tvt_render_state_colors_get
  virtual VtResult<bool> render_state_cursor_visible() = 0;         // CURSOR_VISIBLE
  virtual VtResult<bool> render_state_cursor_blinking() = 0;        // CURSOR_BLINKING
  virtual VtResult<CursorVisualStyle> render_state_cursor_visual_style() = 0;  // CURSOR_VISUAL_STYLE
  // None when the cursor is outside the viewport (CURSOR_VIEWPORT_*).
  virtual VtResult<std::optional<CursorViewport>> render_state_cursor_viewport() = 0;
  virtual VtResult<void> render_state_set_dirty(RenderDirty level) = 0;  // tvt_render_state_set DIRTY
  virtual VtResult<void> row_iterator_update() = 0;  // tvt_render_state_get ROW_ITERATOR
  virtual bool row_iterator_next() = 0;              // tvt_render_state_row_iterator_next
  virtual VtResult<void> row_set_dirty(bool dirty) = 0;  // tvt_render_state_row_set DIRTY
  virtual VtResult<void> row_cells_update() = 0;     // tvt_render_state_row_get CELLS
  virtual bool row_cells_next() = 0;                 // tvt_render_state_row_cells_next
  virtual VtResult<std::uint64_t> row_cells_raw() = 0;  // tvt_render_state_row_cells_get RAW
  virtual VtResult<CellStyle> row_cells_style() = 0;    // STYLE
  // None when the cell has no such colour (BG_COLOR, FG_COLOR).
  virtual VtResult<std::optional<Rgb>> row_cells_bg_color() = 0;
  virtual VtResult<std::optional<Rgb>> row_cells_fg_color() = 0;
  // The cell's code points, base first (GRAPHEMES_LEN, GRAPHEMES_BUF).
  virtual VtResult<std::uint32_t> row_cells_graphemes_len() = 0;
  virtual VtResult<void> row_cells_graphemes_buf(std::span<std::uint32_t> out) = 0;

  // --- key encoder -----------------------------------------------------------
  virtual void key_encoder_setopt_from_terminal() = 0;  // tvt_key_encoder_setopt_from_terminal
  virtual void key_event_set(const KeyEventFields& fields) = 0;  // tvt_key_event_set_*
  // Appends the encoding, growing `out` once when the engine asks for more.
  virtual VtResult<void> key_encoder_encode(std::vector<std::uint8_t>& out) = 0;  // tvt_key_encoder_encode

  // --- mouse encoder ---------------------------------------------------------
  virtual void mouse_encoder_setopt_from_terminal() = 0;  // tvt_mouse_encoder_setopt_from_terminal
  virtual void mouse_encoder_set_size(const MouseEncoderSize& size) = 0;
  virtual void mouse_encoder_set_any_button_pressed(bool pressed) = 0;
  virtual void mouse_encoder_set_track_last_cell(bool track) = 0;
  virtual void mouse_event_set(const MouseEventFields& fields) = 0;  // tvt_mouse_event_set_*
  virtual VtResult<void> mouse_encoder_encode(std::vector<std::uint8_t>& out) = 0;  // tvt_mouse_encoder_encode
};

// Creates a tab's engine objects: the terminal with its size and scrollback
// limit in bytes, the encoders and events, the render snapshot and its
// iterators (tvt_terminal_new and the other *_new entry points).
using TabEngineFactory = std::function<VtResult<std::unique_ptr<TabEngine>>(
    std::uint16_t cols, std::uint16_t rows, std::uint64_t max_scrollback)>;

}  // namespace tab
