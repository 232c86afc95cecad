// tvt_terminal_get and its multi form: the terminal's size, cursor, screen,
// texts, colours, scrollbar and kitty image settings, read by key.
#include "capi/get_multi.h"
#include "capi/put_value.h"
#include "capi/style_convert.h"
#include "capi/terminal_handle_access.h"
#include "tvt/terminal.h"

namespace tvt::capi {

namespace {

TvtColorRgb toC(color::Rgb rgb) { return {rgb.r, rgb.g, rgb.b}; }

TvtResult putColor(void* out, const std::optional<color::Rgb>& rgb) {
  // An unset colour is TVT_NO_VALUE, which separates it from a bad key or handle. It is tested
  // before out is used, so nothing is written in that case.
  if (!rgb) return TVT_NO_VALUE;
  return putValue(out, toC(*rgb));
}

// The colour a program set, else the host's default.
std::optional<color::Rgb> effective(const DynamicColor& color) {
  return color.current ? color.current : color.default_value;
}

// Here out is an array with room for the entire palette; its length is not passed in and cannot be
// checked.
TvtResult putPalette(void* out, const Palette& palette) {
  if (!out) return TVT_INVALID_VALUE;
  auto* entries = static_cast<TvtColorRgb*>(out);
  for (size_t i = 0; i < palette.size(); ++i) entries[i] = toC(palette[i]);
  return TVT_SUCCESS;
}

TvtResult putString(void* out, const TerminatedBytes& text) {
  // The string given out borrows the terminal's bytes without copying them. It is valid only until
  // that text changes or the terminal is freed, so a caller who wants to keep it must copy it.
  const std::string_view bytes = text.text();
  return putValue(out, TvtString{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// Rows above the viewport's top, counted from the first row of the list.
uint64_t viewportOffset(const PageList& pages) {
  switch (pages.viewport()) {
    case ViewportTag::Top: return 0;
    // The active area is the last rows() rows of the list. With 1000 rows in total and a height of
    // 24, the viewport starts at offset 976.
    case ViewportTag::Active: return pages.totalRows() - pages.rows();
    case ViewportTag::Pin: break;
  }
  // A pinned viewport can sit at any row, so its offset can't be derived from the totals. The
  // cached offset is preferred, and the pin is converted to a point only when there is none.
  if (const std::optional<uint64_t> cached = pages.viewportPinRowOffset()) return *cached;
  const std::optional<Point> top = pages.pointFromPin(PointTag::Screen, pages.viewportPin()->pin());
  // The screen's y counts from its first row and so serves as the offset. A pin that maps to no
  // point is reported as 0, the top.
  return top ? top->y : 0;
}

TvtTerminalScrollbar scrollbar(const PageList& pages) {
  // The braces fill the record in the order total, offset, length. At the bottom of 1000 rows with
  // a height of 24 this is 1000, 976, 24, where offset plus length equals the total.
  return {pages.totalRows(), viewportOffset(pages), pages.rows()};
}

bool mouseTracking(const ModePacked& modes) {
  // One enabled mode is enough; the answer does not say which of the four it is.
  return modes.get(mode::kMouseX10) || modes.get(mode::kMouseNormal) || modes.get(mode::kMouseButton) ||
         modes.get(mode::kMouseAny);
}

bool hasMedium(const kitty::ImageStorage& images, uint8_t medium) { return (images.media & medium) != 0; }

TvtResult terminalGet(const Terminal& t, TvtTerminalData key, void* out) {
  // Cursor, pages, images and keyboard flags all come from this one screen, so the answers to
  // those keys describe the same screen within a call.
  const Screen& screen = t.screen();
  const PageList& pages = screen.pages();
  const kitty::ImageStorage& images = screen.images();
  switch (key) {
    case TVT_TERMINAL_DATA_COLS: return putValue(out, t.cols);
    case TVT_TERMINAL_DATA_ROWS: return putValue(out, t.rows);
    case TVT_TERMINAL_DATA_CURSOR_X: return putValue(out, screen.cursor().x);
    case TVT_TERMINAL_DATA_CURSOR_Y: return putValue(out, screen.cursor().y);
    case TVT_TERMINAL_DATA_CURSOR_PENDING_WRAP: return putValue(out, screen.cursor().pending_wrap);
    // Widened to a fixed 32-bit integer, so the caller's variable must have that size whatever
    // type the engine uses for the key.
    case TVT_TERMINAL_DATA_ACTIVE_SCREEN: return putValue(out, static_cast<int32_t>(t.screens.activeKey()));
    case TVT_TERMINAL_DATA_CURSOR_VISIBLE: return putValue(out, t.modes.get(mode::kCursorVisible));
    case TVT_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS: return putValue(out, screen.kitty_keyboard.current());
    case TVT_TERMINAL_DATA_SCROLLBAR: return putValue(out, scrollbar(pages));
    case TVT_TERMINAL_DATA_CURSOR_STYLE: return putValue(out, toCStyle(screen.cursor().style));
    case TVT_TERMINAL_DATA_MOUSE_TRACKING: return putValue(out, mouseTracking(t.modes));
    case TVT_TERMINAL_DATA_TITLE: return putString(out, t.title);
    case TVT_TERMINAL_DATA_PWD: return putString(out, t.pwd);
    case TVT_TERMINAL_DATA_TOTAL_ROWS: return putValue(out, pages.totalRows());
    // Rows in the list beyond the visible height. This equals the scrollbar offset of a viewport
    // at the active area, and is 0 when the list is exactly one screen high.
    case TVT_TERMINAL_DATA_SCROLLBACK_ROWS: return putValue(out, pages.totalRows() - pages.rows());
    case TVT_TERMINAL_DATA_WIDTH_PX: return putValue(out, t.width_px);
    case TVT_TERMINAL_DATA_HEIGHT_PX: return putValue(out, t.height_px);
    // The three plain colour keys fall back to the host's default, whereas the _DEFAULT keys below
    // read that default alone. If a program set red over a default of white, this key gives red
    // and the _DEFAULT key gives white.
    case TVT_TERMINAL_DATA_COLOR_FOREGROUND: return putColor(out, effective(t.colors.foreground));
    case TVT_TERMINAL_DATA_COLOR_BACKGROUND: return putColor(out, effective(t.colors.background));
    case TVT_TERMINAL_DATA_COLOR_CURSOR: return putColor(out, effective(t.colors.cursor));
    case TVT_TERMINAL_DATA_COLOR_PALETTE: return putPalette(out, t.colors.palette);
    case TVT_TERMINAL_DATA_COLOR_FOREGROUND_DEFAULT: return putColor(out, t.colors.foreground.default_value);
    case TVT_TERMINAL_DATA_COLOR_BACKGROUND_DEFAULT: return putColor(out, t.colors.background.default_value);
    case TVT_TERMINAL_DATA_COLOR_CURSOR_DEFAULT: return putColor(out, t.colors.cursor.default_value);
    case TVT_TERMINAL_DATA_COLOR_PALETTE_DEFAULT: return putPalette(out, t.colors.default_palette);
    case TVT_TERMINAL_DATA_KITTY_IMAGE_STORAGE_LIMIT: return putValue(out, images.totalLimit());
    case TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_FILE: return putValue(out, hasMedium(images, kitty::media::kFile));
    case TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_TEMP_FILE:
      return putValue(out, hasMedium(images, kitty::media::kTemporaryFile));
    case TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_SHARED_MEM:
      return putValue(out, hasMedium(images, kitty::media::kSharedMemory));
    // Hands out the address of the image storage itself, not a copy. The storage still belongs to
    // the screen, so the pointer must not be freed or used after the terminal is gone.
    case TVT_TERMINAL_DATA_KITTY_GRAPHICS: return putValue(out, static_cast<const void*>(&images));
    // The switch has no default label, so a number from C that matches no key drops out of it and
    // meets the same return as the INVALID key.
    case TVT_TERMINAL_DATA_INVALID: break;
  }
  return TVT_INVALID_VALUE;
}

}  // namespace

}  // namespace tvt::capi

using tvt::capi::readableTerminal;

extern "C" TVT_API TvtResult tvt_terminal_get(const TvtTerminal* terminal, TvtTerminalData key, void* out) {
  const tvt::TerminalHandle* handle = readableTerminal(terminal);
  if (!handle) return TVT_INVALID_VALUE;
  return tvt::capi::terminalGet(handle->terminal(), key, out);
}

extern "C" TVT_API TvtResult tvt_terminal_get_multi(const TvtTerminal* terminal, size_t count,
                                                    const TvtTerminalData* keys, void* const* outs,
                                                    size_t* out_index) {
  const tvt::TerminalHandle* handle = readableTerminal(terminal);
  // The handle is resolved once for the whole batch. A null terminal therefore fails before
  // getMulti starts, and out_index is not written on that path.
  if (!handle) return TVT_INVALID_VALUE;
  return tvt::capi::getMulti(count, keys, outs, out_index, [&](TvtTerminalData key, void* out) {
    return tvt::capi::terminalGet(handle->terminal(), key, out);
  });
}
