#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tvt/tvt.h"
#include "vt_result.h"
#include "vt_terminal.h"

namespace vt {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline Rgb rgb_of(const TvtColorRgb& color) { return {color.r, color.g, color.b}; }

enum class RenderDirty : std::int32_t { False = 0, Partial = 1, Full = 2 };

enum class CursorVisualStyle : std::int32_t { Bar = 0, Block = 1, Underline = 2, BlockHollow = 3 };

// Where the cursor stands among the snapshot's rows.
struct CursorViewport {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool wide_tail = false;  // on the right half of a wide character
  friend bool operator==(const CursorViewport&, const CursorViewport&) = default;
};

struct RenderColors {
  Rgb background;
  Rgb foreground;
  std::optional<Rgb> cursor;
  std::array<Rgb, 256> palette{};
};

// Owns one render snapshot of a terminal (tvt_render_state_*).
class VtRenderState {
 public:
  static VtResult<VtRenderState> create();

  // Refreshes the snapshot from the terminal, copying the rows that changed.
  VtResult<void> update(VtTerminal& terminal);
  VtResult<std::uint16_t> cols() const;
  VtResult<std::uint16_t> rows() const;
  VtResult<RenderDirty> dirty() const;
  VtResult<CursorVisualStyle> cursor_visual_style() const;
  VtResult<bool> cursor_visible() const;
  VtResult<bool> cursor_blinking() const;
  // Nothing when the cursor is outside the rows shown.
  VtResult<std::optional<CursorViewport>> cursor_viewport() const;
  VtResult<RenderColors> colors() const;
  VtResult<void> set_dirty(RenderDirty level);

  const TvtRenderState* handle() const { return state_.get(); }

 private:
  struct Free {
    void operator()(TvtRenderState* state) const noexcept { tvt_render_state_free(state); }
  };
  explicit VtRenderState(TvtRenderState* state) : state_(state) {}
  template <class T>
  VtResult<T> get(TvtRenderStateData key) const;

  std::unique_ptr<TvtRenderState, Free> state_;
};

}  // namespace vt
