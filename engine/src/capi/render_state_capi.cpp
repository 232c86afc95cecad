// C entry points of the render snapshot.
#include <cstring>

#include "capi/get_multi.h"
#include "capi/object_life.h"
#include "capi/put_value.h"
#include "capi/render_objects.h"
#include "capi/terminal_handle_access.h"
#include "terminal/terminal_handle.h"

using tvt::render::CursorSnapshot;
using tvt::render::Dirty;
using tvt::render::RenderState;
using tvt::capi::putValue;

namespace {

TvtColorRgb toC(tvt::color::Rgb rgb) { return {rgb.r, rgb.g, rgb.b}; }

// The caller provides an array with one TvtColorRgb for each palette entry. No length comes in, so
// a shorter array would be overrun.
TvtResult putPalette(void* out, const tvt::Palette& palette) {
  if (!out) return TVT_INVALID_VALUE;
  auto* entries = static_cast<TvtColorRgb*>(out);
  for (size_t i = 0; i < palette.size(); ++i) entries[i] = toC(palette[i]);
  return TVT_SUCCESS;
}

// The first link of the walk through a snapshot: out holds the address of an iterator handle that
// already exists, and its view is aimed at this state. After that the caller steps with
// tvt_render_state_row_iterator_next and fetches cells row by row. The handle stays the caller's
// property.
TvtResult pointIterator(const RenderState& state, void* out) {
  if (!out) return TVT_INVALID_VALUE;
  TvtRenderStateRowIterator* iterator = *static_cast<TvtRenderStateRowIterator**>(out);
  if (!iterator) return TVT_INVALID_VALUE;
  iterator->view.pointAt(state);
  return TVT_SUCCESS;
}

// Keys 15 to 17 only exist while the cursor is in the viewport.
TvtResult cursorViewportGet(const CursorSnapshot& cursor, TvtRenderStateData key, void* out) {
  // One test guards all three keys, so a position is never reported for a cursor outside the
  // viewport. CURSOR_VIEWPORT_HAS_VALUE tells the caller beforehand whether they will succeed.
  if (!cursor.in_viewport) return TVT_INVALID_VALUE;
  switch (key) {
    case TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X: return putValue(out, cursor.x);
    case TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y: return putValue(out, cursor.y);
    // Stands for the wide-tail key: stateGet passes on just the X, Y and WIDE_TAIL keys, and the
    // first two are handled above. A new key routed here needs its own case.
    default: return putValue(out, cursor.wide_tail);
  }
}

TvtResult stateGet(const RenderState& state, TvtRenderStateData key, void* out) {
  const CursorSnapshot& cursor = state.cursor();
  switch (key) {
    case TVT_RENDER_STATE_DATA_COLS: return putValue(out, state.cols());
    case TVT_RENDER_STATE_DATA_ROWS: return putValue(out, state.rows());
    // The cast carries the number over unchanged, so Dirty and TvtRenderStateDirty must list their
    // levels with equal values. tvt_render_state_set relies on the same match in the other
    // direction.
    case TVT_RENDER_STATE_DATA_DIRTY: return putValue(out, static_cast<TvtRenderStateDirty>(state.dirty()));
    case TVT_RENDER_STATE_DATA_ROW_ITERATOR: return pointIterator(state, out);
    case TVT_RENDER_STATE_DATA_COLOR_BACKGROUND: return putValue(out, toC(state.background()));
    case TVT_RENDER_STATE_DATA_COLOR_FOREGROUND: return putValue(out, toC(state.foreground()));
    case TVT_RENDER_STATE_DATA_COLOR_CURSOR:
      // The cursor colour is optional, unlike background and foreground. It must be tested before
      // the dereference, and COLOR_CURSOR_HAS_VALUE lets the caller ask without provoking an
      // error.
      if (!state.cursorColor()) return TVT_INVALID_VALUE;
      return putValue(out, toC(*state.cursorColor()));
    case TVT_RENDER_STATE_DATA_COLOR_CURSOR_HAS_VALUE: return putValue(out, state.cursorColor().has_value());
    case TVT_RENDER_STATE_DATA_COLOR_PALETTE: return putPalette(out, state.palette());
    case TVT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE:
      return putValue(out, static_cast<TvtRenderStateCursorVisualStyle>(cursor.style));
    case TVT_RENDER_STATE_DATA_CURSOR_VISIBLE: return putValue(out, cursor.visible);
    case TVT_RENDER_STATE_DATA_CURSOR_BLINKING: return putValue(out, cursor.blinking);
    case TVT_RENDER_STATE_DATA_CURSOR_PASSWORD_INPUT: return putValue(out, cursor.password_input);
    case TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE: return putValue(out, cursor.in_viewport);
    case TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X:
    case TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y:
    case TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL: return cursorViewportGet(cursor, key, out);
    default: return TVT_INVALID_VALUE;
  }
}

// A field is written only when it ends within the caller's size.
template <typename T>
void putWithin(uint64_t size, T& field, const T& value, const TvtRenderStateColors& record) {
  // The end offset is the distance from the start of the record to the byte just past the field,
  // so field has to be a member of record itself and not a copy. For example, a three-byte colour
  // at offset 8 ends at 11: a size of 11 writes it, a size of 10 leaves it alone.
  const auto end = static_cast<uint64_t>(reinterpret_cast<const uint8_t*>(&field + 1) -
                                         reinterpret_cast<const uint8_t*>(&record));
  if (end <= size) field = value;
}

}  // namespace

extern "C" {

TVT_API TvtResult tvt_render_state_new(const TvtAllocator* allocator, TvtRenderState** out) {
  if (!out) return TVT_INVALID_VALUE;
  const tvt::Allocator alloc(allocator);
  // The allocator is passed twice: once to obtain the memory, and once as the constructor argument
  // with which the snapshot is built and which the handle keeps. If the allocation fails, the
  // caller's pointer becomes null.
  TvtRenderState* state = alloc.create<TvtRenderState>(alloc);
  *out = state;
  return state ? TVT_SUCCESS : TVT_OUT_OF_MEMORY;
}

TVT_API void tvt_render_state_free(TvtRenderState* state) { tvt::capi::destroyObject(state); }

// The terminal is needed for this call alone. The getters take no terminal and read what the
// snapshot holds, so they show the state as of the last update.
TVT_API TvtResult tvt_render_state_update(TvtRenderState* state, TvtTerminal* terminal) {
  if (!state) return TVT_INVALID_VALUE;
  // The update clears the terminal's redraw flags, so it counts as a change
  // and may not run under one of the terminal's own callbacks.
  tvt::TerminalHandle* handle = tvt::capi::writableTerminal(terminal, "tvt_render_state_update");
  if (!handle) return TVT_INVALID_VALUE;
  return state->state.update(handle->terminal()) ? TVT_SUCCESS : TVT_OUT_OF_MEMORY;
}

TVT_API TvtResult tvt_render_state_get(const TvtRenderState* state, TvtRenderStateData key, void* out) {
  if (!state) return TVT_INVALID_VALUE;
  return stateGet(state->state, key, out);
}

TVT_API TvtResult tvt_render_state_get_multi(const TvtRenderState* state, size_t count,
                                             const TvtRenderStateData* keys, void* const* outs,
                                             size_t* out_index) {
  return tvt::capi::getMulti(count, keys, outs, out_index,
                             [&](TvtRenderStateData key, void* out) { return tvt_render_state_get(state, key, out); });
}

TVT_API TvtResult tvt_render_state_set(TvtRenderState* state, TvtRenderStateOption option, const void* value) {
  if (!state || !value || option != TVT_RENDER_STATE_OPT_DIRTY) return TVT_INVALID_VALUE;
  TvtRenderStateDirty level;
  // The level is copied into a local first, so the value that passes the range check is the one
  // that is stored, and the caller's pointer needs no alignment.
  std::memcpy(&level, value, sizeof(level));
  // Values outside FALSE to FULL must stop here, because the cast below would turn them into a
  // Dirty that names no level.
  if (level < TVT_RENDER_STATE_DIRTY_FALSE || level > TVT_RENDER_STATE_DIRTY_FULL) return TVT_INVALID_VALUE;
  state->state.setDirty(static_cast<Dirty>(level));
  return TVT_SUCCESS;
}

TVT_API TvtResult tvt_render_state_colors_get(const TvtRenderState* state, TvtRenderStateColors* out) {
  // The caller sets out->size before the call, and it must at least cover a 64-bit size field.
  // Fields that don't fit are skipped silently, so a small record still gets TVT_SUCCESS.
  if (!state || !out || out->size < sizeof(uint64_t)) return TVT_INVALID_VALUE;
  const RenderState& s = state->state;
  const uint64_t size = out->size;
  putWithin(size, out->background, toC(s.background()), *out);
  putWithin(size, out->foreground, toC(s.foreground()), *out);
  // Without a cursor colour, out->cursor keeps whatever the caller had there; cursor_has_value
  // says whether to read it.
  if (s.cursorColor()) putWithin(size, out->cursor, toC(*s.cursorColor()), *out);
  putWithin(size, out->cursor_has_value, s.cursorColor().has_value(), *out);
  // Entries are tested one at a time, so a record that ends inside the palette still receives the
  // leading entries that fit. With a palette starting at offset 20 and a size of 30, entries 0 to
  // 2 end at 23, 26 and 29 and are written; entry 3 would end at 32.
  for (size_t i = 0; i < s.palette().size(); ++i) putWithin(size, out->palette[i], toC(s.palette()[i]), *out);
  return TVT_SUCCESS;
}

}  // extern "C"
