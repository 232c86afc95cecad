/*
 * Holds a snapshot of a terminal for drawing. update fills it from the terminal, and the getters
 * then read the snapshot, not the terminal, so they show the state as of the last update. Most
 * getters fetch one keyed value through get; the cursor position and the colors are fetched as
 * groups. Engine enums are range-checked before they become the binding's own.
 */
#include "vt_render_state.h"

namespace vt {

VtResult<VtRenderState> VtRenderState::create() {
  TvtRenderState* state = nullptr;
  if (const TvtResult code = tvt_render_state_new(nullptr, &state); code != TVT_SUCCESS) return error_from(code);
  return VtRenderState(state);
}

// T must match the type the engine writes for the key, as the pointer is untyped. The template is
// defined here rather than in the header, which works because it is private and used in this file
// alone.
template <class T>
VtResult<T> VtRenderState::get(TvtRenderStateData key) const {
  T value{};
  const TvtResult code = tvt_render_state_get(state_.get(), key, &value);
  return value_if(code, value);
}

VtResult<void> VtRenderState::update(VtTerminal& terminal) {
  return check(tvt_render_state_update(state_.get(), terminal.handle()));
}

VtResult<std::uint16_t> VtRenderState::cols() const { return get<std::uint16_t>(TVT_RENDER_STATE_DATA_COLS); }

VtResult<std::uint16_t> VtRenderState::rows() const { return get<std::uint16_t>(TVT_RENDER_STATE_DATA_ROWS); }

VtResult<RenderDirty> VtRenderState::dirty() const {
  const VtResult<TvtRenderStateDirty> level = get<TvtRenderStateDirty>(TVT_RENDER_STATE_DATA_DIRTY);
  if (!level.ok()) return level.error();
  // Levels 0 to 2 map onto RenderDirty; a 3 would have no name there, so it is reported as
  // InvalidValue instead of being cast.
  if (level.value() < 0 || level.value() > 2) return VtError::invalid_value();
  return static_cast<RenderDirty>(level.value());
}

VtResult<CursorVisualStyle> VtRenderState::cursor_visual_style() const {
  const VtResult<TvtRenderStateCursorVisualStyle> style =
      get<TvtRenderStateCursorVisualStyle>(TVT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE);
  if (!style.ok()) return style.error();
  if (style.value() < 0 || style.value() > 3) return VtError::invalid_value();
  return static_cast<CursorVisualStyle>(style.value());
}

VtResult<bool> VtRenderState::cursor_visible() const { return get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VISIBLE); }

VtResult<bool> VtRenderState::cursor_blinking() const { return get<bool>(TVT_RENDER_STATE_DATA_CURSOR_BLINKING); }

VtResult<std::optional<CursorViewport>> VtRenderState::cursor_viewport() const {
  // Asked first because the position keys mean something only when the cursor is within the rows
  // shown. A cursor outside them is a success with an empty optional, not an error.
  const VtResult<bool> shown = get<bool>(TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE);
  if (!shown.ok()) return shown.error();
  if (!shown.value()) return std::optional<CursorViewport>();
  CursorViewport at;
  const TvtRenderStateData keys[] = {TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X, TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y,
                                     TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL};
  // Matched to keys by index: each pointer must have the type its key yields, and the count of 3
  // passed below must follow the length of both arrays.
  void* const outs[] = {&at.x, &at.y, &at.wide_tail};
  if (const VtResult<void> got = check(tvt_render_state_get_multi(state_.get(), 3, keys, outs, nullptr)); !got.ok()) {
    return got.error();
  }
  return std::optional<CursorViewport>(at);
}

VtResult<RenderColors> VtRenderState::colors() const {
  TvtRenderStateColors c{};
  // Must be set before the call: the size tells the engine which layout of the struct the caller
  // was built with.
  c.size = sizeof(c);
  if (const VtResult<void> got = check(tvt_render_state_colors_get(state_.get(), &c)); !got.ok()) return got.error();
  RenderColors colors;
  colors.background = rgb_of(c.background);
  colors.foreground = rgb_of(c.foreground);
  // Without a cursor color of its own the optional stays empty, so the caller can tell that apart
  // from black.
  if (c.cursor_has_value) colors.cursor = rgb_of(c.cursor);
  for (std::size_t i = 0; i < colors.palette.size(); ++i) colors.palette[i] = rgb_of(c.palette[i]);
  return colors;
}

VtResult<void> VtRenderState::set_dirty(RenderDirty level) {
  // Converted to the engine's type first, because the option is read through an untyped pointer.
  const auto value = static_cast<TvtRenderStateDirty>(level);
  return check(tvt_render_state_set(state_.get(), TVT_RENDER_STATE_OPT_DIRTY, &value));
}

}  // namespace vt
