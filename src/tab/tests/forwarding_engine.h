/*
 * Wraps a TabEngine and passes each call on with its arguments and result unchanged. The wrapper
 * keeps no terminal state: grid, render state, row and cell iteration, key and mouse encoders and
 * handlers all live in the inner engine. Calls that build on one another, such as an update
 * followed by its getters, therefore work through the wrapper in the same order as on the engine
 * itself.
 */
#pragma once

// A tab engine that hands every call to a real one, so a test can make a
// single call fail by overriding it.

#include <memory>

#include "tab/tab_engine.h"

namespace tab::testing {

// A test derives from this and overrides the one method that is to fail, while the others keep
// real behaviour. An override sees only calls made through the wrapper; whatever the inner engine
// calls on itself does not pass through here. The override keyword makes the build fail if a
// signature drifts from TabEngine.
class ForwardingEngine : public TabEngine {
 public:
  // Takes over the engine, which must not be null: the methods below dereference it without a
  // check.
  explicit ForwardingEngine(std::unique_ptr<TabEngine> inner) : inner_(std::move(inner)) {}

  // With no result to return, an override can drop or alter the bytes but cannot report an error.
  void vt_write(std::span<const std::uint8_t> bytes) override { inner_->vt_write(bytes); }
  VtResult<void> resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                        std::uint32_t cell_height_px) override {
    return inner_->resize(cols, rows, cell_width_px, cell_height_px);
  }
  void scroll_viewport(ViewportScroll target) override { inner_->scroll_viewport(target); }
  VtResult<std::uint16_t> cols() override { return inner_->cols(); }
  VtResult<std::uint16_t> rows() override { return inner_->rows(); }
  VtResult<std::int32_t> active_screen() override { return inner_->active_screen(); }
  VtResult<std::uint8_t> kitty_keyboard_flags() override { return inner_->kitty_keyboard_flags(); }
  VtResult<Scrollbar> scrollbar() override { return inner_->scrollbar(); }
  VtResult<bool> mouse_tracking() override { return inner_->mouse_tracking(); }
  VtResult<std::string> title() override { return inner_->title(); }
  VtResult<bool> mode(std::uint16_t mode) override { return inner_->mode(mode); }

  // The handler moves into the inner engine, which then calls it directly, not by way of the
  // wrapper. A test that wants to watch or replace the callbacks has to override the setter and
  // wrap the handler before passing it on.
  VtResult<void> set_write_back(WriteBackHandler handler) override { return inner_->set_write_back(std::move(handler)); }
  VtResult<void> set_bell(BellHandler handler) override { return inner_->set_bell(std::move(handler)); }
  VtResult<void> set_color_scheme(ColorSchemeHandler handler) override {
    return inner_->set_color_scheme(std::move(handler));
  }
  VtResult<void> set_default_colors(const DefaultColors& colors) override { return inner_->set_default_colors(colors); }

  // The returned reference comes from the inner engine and must be used with this same wrapper, or
  // with another that leads to that engine.
  VtResult<GridRef> grid_ref(GridPoint point) override { return inner_->grid_ref(point); }
  VtResult<std::uint64_t> grid_ref_cell(const GridRef& ref) override { return inner_->grid_ref_cell(ref); }
  VtResult<std::uint64_t> grid_ref_row(const GridRef& ref) override { return inner_->grid_ref_row(ref); }
  // The inner engine fills the caller's buffer directly, so an override that fails without
  // forwarding leaves out as it was.
  VtResult<std::size_t> grid_ref_graphemes(const GridRef& ref, std::span<std::uint32_t> out) override {
    return inner_->grid_ref_graphemes(ref, out);
  }
  VtResult<std::size_t> grid_ref_hyperlink_uri(const GridRef& ref, std::span<std::uint8_t> out) override {
    return inner_->grid_ref_hyperlink_uri(ref, out);
  }
  VtResult<CellFields> cell_fields(std::uint64_t cell) override { return inner_->cell_fields(cell); }
  VtResult<bool> row_is_wrapped(std::uint64_t row) override { return inner_->row_is_wrapped(row); }

  // An override that returns an error without forwarding leaves the inner render state at its
  // previous update, and the getters below would still answer from that.
  VtResult<void> render_state_update() override { return inner_->render_state_update(); }
  VtResult<std::uint16_t> render_state_cols() override { return inner_->render_state_cols(); }
  VtResult<std::uint16_t> render_state_rows() override { return inner_->render_state_rows(); }
  VtResult<RenderColors> render_state_colors() override { return inner_->render_state_colors(); }
  VtResult<bool> render_state_cursor_visible() override { return inner_->render_state_cursor_visible(); }
  VtResult<bool> render_state_cursor_blinking() override { return inner_->render_state_cursor_blinking(); }
  VtResult<CursorVisualStyle> render_state_cursor_visual_style() override {
    return inner_->render_state_cursor_visual_style();
  }
  VtResult<std::optional<CursorViewport>> render_state_cursor_viewport() override {
    return inner_->render_state_cursor_viewport();
  }
  VtResult<void> render_state_set_dirty(RenderDirty level) override { return inner_->render_state_set_dirty(level); }
  VtResult<void> row_iterator_update() override { return inner_->row_iterator_update(); }
  // A plain bool has no room for an error, so an override here can only cut the walk over the rows
  // short. To test a failure, override row_iterator_update or one of the row calls that return a
  // VtResult.
  bool row_iterator_next() override { return inner_->row_iterator_next(); }
  VtResult<void> row_set_dirty(bool dirty) override { return inner_->row_set_dirty(dirty); }
  VtResult<void> row_cells_update() override { return inner_->row_cells_update(); }
  bool row_cells_next() override { return inner_->row_cells_next(); }
  VtResult<std::uint64_t> row_cells_raw() override { return inner_->row_cells_raw(); }
  VtResult<CellStyle> row_cells_style() override { return inner_->row_cells_style(); }
  VtResult<std::optional<Rgb>> row_cells_bg_color() override { return inner_->row_cells_bg_color(); }
  VtResult<std::optional<Rgb>> row_cells_fg_color() override { return inner_->row_cells_fg_color(); }
  VtResult<std::uint32_t> row_cells_graphemes_len() override { return inner_->row_cells_graphemes_len(); }
  VtResult<void> row_cells_graphemes_buf(std::span<std::uint32_t> out) override {
    return inner_->row_cells_graphemes_buf(out);
  }

  void key_encoder_setopt_from_terminal() override { inner_->key_encoder_setopt_from_terminal(); }
  // The fields stay in the inner engine until key_encoder_encode uses them, so a test can let this
  // succeed and fail only the encoding.
  void key_event_set(const KeyEventFields& fields) override { inner_->key_event_set(fields); }
  VtResult<void> key_encoder_encode(std::vector<std::uint8_t>& out) override { return inner_->key_encoder_encode(out); }

  void mouse_encoder_setopt_from_terminal() override { inner_->mouse_encoder_setopt_from_terminal(); }
  void mouse_encoder_set_size(const MouseEncoderSize& size) override { inner_->mouse_encoder_set_size(size); }
  void mouse_encoder_set_any_button_pressed(bool pressed) override {
    inner_->mouse_encoder_set_any_button_pressed(pressed);
  }
  void mouse_encoder_set_track_last_cell(bool track) override { inner_->mouse_encoder_set_track_last_cell(track); }
  void mouse_event_set(const MouseEventFields& fields) override { inner_->mouse_event_set(fields); }
  VtResult<void> mouse_encoder_encode(std::vector<std::uint8_t>& out) override {
    return inner_->mouse_encoder_encode(out);
  }

 private:
  // Sole owner, so the wrapper cannot be copied. A subclass's own members are destroyed before
  // this one, so handlers still held by the engine must not touch them while it shuts down.
  std::unique_ptr<TabEngine> inner_;
};

}  // namespace tab::testing
