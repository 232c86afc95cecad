/*
 * Adapts the C++ binding of the terminal engine to the TabEngine interface. create_engine makes
 * the engine objects one by one and moves them into a BindingTabEngine, whose methods mostly
 * forward to one of them. Some calls build on each other: render_state_update feeds the render
 * state from the terminal, row_iterator_update feeds the rows from that state, and
 * row_cells_update feeds the cells from the rows. Likewise the encoders take their options from
 * the terminal and encode the event that was set last.
 */
#include "tab/binding_tab_engine.h"

#include <utility>

#include "vt_grid_ref.h"
#include "vt_key_encoder.h"
#include "vt_row_iterator.h"

namespace tab {
namespace {

// Copies channel by channel, because the interface's color and the C struct are separate types.
TvtColorRgb to_c(const Rgb& color) { return {color.r, color.g, color.b}; }

// Turns the interface's reference back into the C struct. The struct's own size goes in first, a
// field that GridRef does not carry.
TvtGridRef to_c(const GridRef& ref) {
  // The engine takes the page back as it handed it out; it only reads it.
  return {sizeof(TvtGridRef), const_cast<void*>(ref.node), ref.x, ref.y};
}

// Owns the engine objects of one tab and holds no other state, so what a call answers depends on
// the terminal and on the update and set calls made before it.
class BindingTabEngine final : public TabEngine {
 public:
  // Takes objects that already exist, which keeps failing steps out of the constructor;
  // create_engine has dealt with their errors by then.
  BindingTabEngine(vt::VtTerminal terminal, vt::VtKeyEncoder key_encoder, vt::VtKeyEvent key_event,
                   vt::VtMouseEncoder mouse_encoder, vt::VtMouseEvent mouse_event, vt::VtRenderState render,
                   vt::VtRowIterator rows, vt::VtRowCells cells)
      : terminal_(std::move(terminal)),
        key_encoder_(std::move(key_encoder)),
        key_event_(std::move(key_event)),
        mouse_encoder_(std::move(mouse_encoder)),
        mouse_event_(std::move(mouse_event)),
        render_(std::move(render)),
        rows_(std::move(rows)),
        cells_(std::move(cells)) {}

  // --- terminal ---
  void vt_write(std::span<const std::uint8_t> bytes) override { terminal_.vt_write(bytes); }
  VtResult<void> resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                        std::uint32_t cell_height_px) override {
    return terminal_.resize(cols, rows, cell_width_px, cell_height_px);
  }
  void scroll_viewport(ViewportScroll target) override { terminal_.scroll_viewport(target); }
  VtResult<std::uint16_t> cols() override { return terminal_.cols(); }
  VtResult<std::uint16_t> rows() override { return terminal_.rows(); }
  VtResult<std::int32_t> active_screen() override { return terminal_.active_screen(); }
  VtResult<std::uint8_t> kitty_keyboard_flags() override { return terminal_.kitty_keyboard_flags(); }
  VtResult<Scrollbar> scrollbar() override { return terminal_.scrollbar(); }
  VtResult<bool> mouse_tracking() override { return terminal_.mouse_tracking(); }
  VtResult<std::string> title() override { return terminal_.title(); }
  VtResult<bool> mode(std::uint16_t mode) override { return terminal_.mode(mode); }

  // The binding passes a terminal view as the first argument, which the interface's handlers do
  // not know; the lambda drops it. The bytes arrive as a span, which does not own them, so a
  // handler that wants to keep them needs its own copy.
  VtResult<void> set_write_back(WriteBackHandler handler) override {
    return terminal_.set_write_pty(
        [handler = std::move(handler)](const vt::VtTerminalView&, std::span<const std::uint8_t> bytes) {
          handler(bytes);
        });
  }
  VtResult<void> set_bell(BellHandler handler) override {
    return terminal_.set_bell([handler = std::move(handler)](const vt::VtTerminalView&) { handler(); });
  }
  // Unlike the other two handlers this one answers: its return value is passed on to the engine.
  VtResult<void> set_color_scheme(ColorSchemeHandler handler) override {
    return terminal_.set_color_scheme(
        [handler = std::move(handler)](const vt::VtTerminalView&) { return handler(); });
  }
  VtResult<void> set_default_colors(const DefaultColors& colors) override {
    const TvtColorRgb foreground = to_c(colors.foreground);
    const TvtColorRgb background = to_c(colors.background);
    const TvtColorRgb cursor = to_c(colors.cursor);
    // Has room for 256 entries, and the loop runs to the size of colors.palette, so the two sizes
    // have to agree.
    TvtColorRgb palette[256];
    for (std::size_t i = 0; i < colors.palette.size(); ++i) palette[i] = to_c(colors.palette[i]);
    // The elements of the braced list must share one type. The cast turns the array into a pointer
    // to const, matching the three addresses of const colors; without it the last pair would have
    // a different type and the list would not compile.
    for (const auto& [option, value] : {std::pair{TVT_TERMINAL_OPT_COLOR_FOREGROUND, &foreground},
                                        std::pair{TVT_TERMINAL_OPT_COLOR_BACKGROUND, &background},
                                        std::pair{TVT_TERMINAL_OPT_COLOR_CURSOR, &cursor},
                                        std::pair{TVT_TERMINAL_OPT_COLOR_PALETTE, static_cast<const TvtColorRgb*>(palette)}}) {
      // Stops at the first failure without undoing earlier options: if the cursor color is
      // refused, foreground and background have already been set.
      if (auto set = terminal_.set_raw(option, value); !set.ok()) return set;
    }
    return {};
  }

  // --- grid references and raw words ---
  VtResult<GridRef> grid_ref(GridPoint point) override {
    // The tag is converted by number, so the interface's point tags must keep the same values as
    // TvtPointTag.
    auto ref = terminal_.grid_ref(vt::VtPoint{static_cast<TvtPointTag>(point.tag), point.x, point.y});
    if (!ref.ok()) return ref.error();
    const TvtGridRef& raw = ref.value().raw();
    // Only the page pointer and the position are kept. The pointer is borrowed from the engine,
    // and to_c hands it back unchanged when the reference is used.
    return GridRef{raw.node, raw.x, raw.y};
  }
  VtResult<std::uint64_t> grid_ref_cell(const GridRef& ref) override { return view(ref).cell(); }
  VtResult<std::uint64_t> grid_ref_row(const GridRef& ref) override { return view(ref).row(); }
  VtResult<std::size_t> grid_ref_graphemes(const GridRef& ref, std::span<std::uint32_t> out) override {
    return view(ref).graphemes(out);
  }
  VtResult<std::size_t> grid_ref_hyperlink_uri(const GridRef& ref, std::span<std::uint8_t> out) override {
    return view(ref).hyperlink_uri(out);
  }
  // Decodes a raw word without touching the terminal, so it can be applied to a value that
  // grid_ref_cell returned earlier.
  VtResult<CellFields> cell_fields(std::uint64_t cell) override { return vt::cell_fields(cell); }
  VtResult<bool> row_is_wrapped(std::uint64_t row) override { return vt::row_is_wrapped(row); }

  // --- render snapshot ---
  VtResult<void> render_state_update() override { return render_.update(terminal_); }
  // Answers from the render state and not from the live terminal, so a resize shows here only
  // after the next render_state_update.
  VtResult<std::uint16_t> render_state_cols() override { return render_.cols(); }
  VtResult<std::uint16_t> render_state_rows() override { return render_.rows(); }
  VtResult<RenderColors> render_state_colors() override { return render_.colors(); }
  VtResult<bool> render_state_cursor_visible() override { return render_.cursor_visible(); }
  VtResult<bool> render_state_cursor_blinking() override { return render_.cursor_blinking(); }
  VtResult<CursorVisualStyle> render_state_cursor_visual_style() override { return render_.cursor_visual_style(); }
  VtResult<std::optional<CursorViewport>> render_state_cursor_viewport() override {
    return render_.cursor_viewport();
  }
  // Marks the snapshot as a whole; row_set_dirty does the same for a single row of the iterator.
  VtResult<void> render_state_set_dirty(RenderDirty level) override { return render_.set_dirty(level); }
  // Has to follow render_state_update, since the rows are taken from the render state as it is
  // now.
  VtResult<void> row_iterator_update() override { return rows_.update(render_); }
  bool row_iterator_next() override { return rows_.next(); }
  VtResult<void> row_set_dirty(bool dirty) override { return rows_.set_dirty(dirty); }
  // Takes the cells from the row iterator, so it is called again after each row_iterator_next;
  // row_cells_next then steps through that row.
  VtResult<void> row_cells_update() override { return cells_.update(rows_); }
  bool row_cells_next() override { return cells_.next(); }
  VtResult<std::uint64_t> row_cells_raw() override { return cells_.raw_cell(); }
  VtResult<CellStyle> row_cells_style() override { return cells_.style(); }
  VtResult<std::optional<Rgb>> row_cells_bg_color() override { return cells_.bg_color(); }
  VtResult<std::optional<Rgb>> row_cells_fg_color() override { return cells_.fg_color(); }
  VtResult<std::uint32_t> row_cells_graphemes_len() override { return cells_.graphemes_len(); }
  // The interface reports only success here, so the count from the binding is dropped. A caller
  // sizes the buffer with row_cells_graphemes_len beforehand.
  VtResult<void> row_cells_graphemes_buf(std::span<std::uint32_t> out) override {
    auto written = cells_.graphemes(out);
    if (!written.ok()) return written.error();
    return {};
  }

  // --- key encoder ---
  void key_encoder_setopt_from_terminal() override { key_encoder_.set_options_from_terminal(terminal_); }
  // One event object is reused for every key, so each call sets all the fields and nothing of the
  // previous key remains.
  void key_event_set(const KeyEventFields& fields) override {
    key_event_.set_action(fields.action);
    // Converted by number: the interface's key codes have to match those of TvtKey.
    key_event_.set_key(static_cast<TvtKey>(fields.key));
    key_event_.set_mods(fields.mods);
    key_event_.set_consumed_mods(fields.consumed_mods);
    key_event_.set_unshifted_codepoint(fields.unshifted_codepoint);
    // A key without text sets nullopt explicitly, or the text of an earlier key would stay in the
    // reused event.
    key_event_.set_utf8(fields.utf8 ? std::optional<std::string_view>(*fields.utf8) : std::nullopt);
  }
  // Encodes the event of the last key_event_set under the options last taken from the terminal.
  // When a program changes its keyboard modes, key_encoder_setopt_from_terminal has to run again
  // first.
  VtResult<void> key_encoder_encode(std::vector<std::uint8_t>& out) override {
    return key_encoder_.encode(key_event_, out);
  }

  // --- mouse encoder ---
  void mouse_encoder_setopt_from_terminal() override { mouse_encoder_.set_options_from_terminal(terminal_); }
  // Size, pressed state and cell tracking are settings of the encoder and outlast a single event,
  // while mouse_event_set describes one event.
  void mouse_encoder_set_size(const MouseEncoderSize& size) override { mouse_encoder_.set_size(size); }
  void mouse_encoder_set_any_button_pressed(bool pressed) override { mouse_encoder_.set_any_button_pressed(pressed); }
  void mouse_encoder_set_track_last_cell(bool track) override { mouse_encoder_.set_track_last_cell(track); }
  void mouse_event_set(const MouseEventFields& fields) override {
    mouse_event_.set_action(fields.action);
    mouse_event_.set_button(fields.button);
    mouse_event_.set_mods(fields.mods);
    mouse_event_.set_position(fields.x, fields.y);
  }
  VtResult<void> mouse_encoder_encode(std::vector<std::uint8_t>& out) override {
    return mouse_encoder_.encode(mouse_event_, out);
  }

 private:
  // A GridRef holds no terminal, so the binding's reference is built anew for each call from this
  // tab's handle and the stored position.
  vt::VtGridRef view(const GridRef& ref) const { return vt::VtGridRef(terminal_.handle(), to_c(ref)); }

  // Declared first and so destroyed last, after the encoders and the render state that are fed
  // from it.
  vt::VtTerminal terminal_;
  vt::VtKeyEncoder key_encoder_;
  vt::VtKeyEvent key_event_;
  vt::VtMouseEncoder mouse_encoder_;
  vt::VtMouseEvent mouse_event_;
  vt::VtRenderState render_;
  vt::VtRowIterator rows_;
  vt::VtRowCells cells_;
};

// Runs each create() in turn, returning the first failure.
VtResult<std::unique_ptr<TabEngine>> create_engine(std::uint16_t cols, std::uint16_t rows,
                                                   std::uint64_t max_scrollback) {
  // When a later step fails, the objects made so far are released by the destructors of these
  // locals.
  auto terminal = vt::VtTerminal::create({cols, rows, max_scrollback});
  if (!terminal.ok()) return terminal.error();
  // The window draws no images: with no image storage the engine ignores
  // graphics commands and queries without an answer, so programs fall back
  // to text instead of being told that images work.
  const std::uint64_t no_image_storage = 0;
  // The option is passed by address, hence the named variable. Setting it here puts the limit in
  // place before the first vt_write.
  if (auto set = terminal.value().set_raw(TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, &no_image_storage); !set.ok()) {
    return set.error();
  }
  auto key_encoder = vt::VtKeyEncoder::create();
  if (!key_encoder.ok()) return key_encoder.error();
  auto key_event = vt::VtKeyEvent::create();
  if (!key_event.ok()) return key_event.error();
  auto mouse_encoder = vt::VtMouseEncoder::create();
  if (!mouse_encoder.ok()) return mouse_encoder.error();
  auto mouse_event = vt::VtMouseEvent::create();
  if (!mouse_event.ok()) return mouse_event.error();
  auto render = vt::VtRenderState::create();
  if (!render.ok()) return render.error();
  auto row_iterator = vt::VtRowIterator::create();
  if (!row_iterator.ok()) return row_iterator.error();
  auto row_cells = vt::VtRowCells::create();
  if (!row_cells.ok()) return row_cells.error();
  // Each value() is taken only after its ok() check above, and the moves leave the new engine as
  // the sole owner.
  return std::unique_ptr<TabEngine>(std::make_unique<BindingTabEngine>(
      std::move(terminal).value(), std::move(key_encoder).value(), std::move(key_event).value(),
      std::move(mouse_encoder).value(), std::move(mouse_event).value(), std::move(render).value(),
      std::move(row_iterator).value(), std::move(row_cells).value()));
}

}  // namespace

// The plain function serves as the factory: it captures nothing, so every call builds an
// independent engine.
TabEngineFactory binding_tab_engine_factory() { return create_engine; }

}  // namespace tab
