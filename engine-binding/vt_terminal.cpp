/*
 * Turns typed queries, commands and host callbacks into calls on an engine terminal. The view
 * borrows its handle, while VtTerminal owns it along with a heap box of closures, and release
 * frees both. Setting a callback stores the closure in the box, then registers the box's address
 * and a trampoline, so the engine can find the closure from that address alone. Moving passes
 * handle and box on together and leaves the source with neither, so callbacks must not be set on a
 * moved-from terminal.
 */
#include "vt_terminal.h"

#include <string_view>
#include <utility>

#include "vt_utf8.h"

namespace vt {

namespace {

// T must be the exact type the engine writes for key: the pointer passed carries no type
// information, so the compiler cannot catch a mismatch.
template <class T>
VtResult<T> get(const TvtTerminal* terminal, TvtTerminalData key) {
  T value{};
  const TvtResult code = tvt_terminal_get(terminal, key, &value);
  return value_if(code, value);
}

TvtTerminalScrollViewport c_scroll(VtScroll scroll) {
  TvtTerminalScrollViewport out{};
  // The cast goes by number, so the values of VtScroll::Kind must stay equal to the engine's tags.
  out.tag = static_cast<TvtTerminalScrollViewportTag>(scroll.kind);
  out.value.delta = scroll.delta;
  return out;
}

}  // namespace

VtResult<std::uint16_t> VtTerminalView::cols() const { return get<std::uint16_t>(handle_, TVT_TERMINAL_DATA_COLS); }

VtResult<std::uint16_t> VtTerminalView::rows() const { return get<std::uint16_t>(handle_, TVT_TERMINAL_DATA_ROWS); }

VtResult<std::int32_t> VtTerminalView::active_screen() const {
  return get<std::int32_t>(handle_, TVT_TERMINAL_DATA_ACTIVE_SCREEN);
}

VtResult<std::uint8_t> VtTerminalView::kitty_keyboard_flags() const {
  return get<std::uint8_t>(handle_, TVT_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS);
}

VtResult<TvtTerminalScrollbar> VtTerminalView::scrollbar() const {
  return get<TvtTerminalScrollbar>(handle_, TVT_TERMINAL_DATA_SCROLLBAR);
}

VtResult<bool> VtTerminalView::mouse_tracking() const { return get<bool>(handle_, TVT_TERMINAL_DATA_MOUSE_TRACKING); }

VtResult<std::string> VtTerminalView::title() const {
  const VtResult<TvtString> raw = get<TvtString>(handle_, TVT_TERMINAL_DATA_TITLE);
  if (!raw.ok()) return raw.error();
  // This view only borrows the engine's bytes; they are copied into a string once the UTF-8 check
  // has passed.
  const std::string_view bytes(reinterpret_cast<const char*>(raw.value().ptr), raw.value().len);
  if (!is_valid_utf8(bytes)) return VtError::invalid_value();
  return std::string(bytes);
}

VtResult<bool> VtTerminalView::mode(std::uint16_t mode) const {
  bool on = false;
  const TvtResult code = tvt_terminal_mode_get(handle_, mode, &on);
  return value_if(code, on);
}

VtResult<VtGridRef> VtTerminalView::grid_ref(VtPoint point) const {
  TvtPoint c_point{};
  c_point.tag = point.tag;
  c_point.value.coordinate = {point.x, point.y};
  TvtGridRef ref{};
  const TvtResult code = tvt_terminal_grid_ref(handle_, c_point, &ref);
  // The VtGridRef is built even after a failed call; value_if then drops it and returns the error.
  return value_if(code, VtGridRef(handle_, ref));
}

VtResult<VtTerminal> VtTerminal::create(const Options& options) {
  TvtTerminal* handle = nullptr;
  const TvtTerminalOptions c_options{options.cols, options.rows, options.max_scrollback};
  if (const TvtResult code = tvt_terminal_new(nullptr, &handle, c_options); code != TVT_SUCCESS) {
    return error_from(code);
  }
  return VtTerminal(handle, std::make_unique<VtHandlers>());
}

VtTerminal::VtTerminal(TvtTerminal* handle, std::unique_ptr<VtHandlers> handlers)
    : VtTerminalView(handle), handlers_(std::move(handlers)) {}

// The closure box itself stays at the same heap address, so the user data already registered with
// the engine remains valid after the move.
VtTerminal::VtTerminal(VtTerminal&& other) noexcept
    : VtTerminalView(std::exchange(other.handle_, nullptr)), handlers_(std::move(other.handlers_)) {}

VtTerminal& VtTerminal::operator=(VtTerminal&& other) noexcept {
  // Without this test, a self-move would free the terminal and its closures and leave the object
  // empty.
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
    handlers_ = std::move(other.handlers_);
  }
  return *this;
}

VtTerminal::~VtTerminal() { release(); }

// The terminal goes first: it may still call into the closures until freed.
void VtTerminal::release() {
  tvt_terminal_free(handle());
  handle_ = nullptr;
  handlers_.reset();
}

void VtTerminal::vt_write(std::span<const std::uint8_t> bytes) {
  tvt_terminal_vt_write(handle(), bytes.data(), bytes.size());
}

VtResult<void> VtTerminal::resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                                  std::uint32_t cell_height_px) {
  return check(tvt_terminal_resize(handle(), cols, rows, cell_width_px, cell_height_px));
}

void VtTerminal::scroll_viewport(VtScroll scroll) { tvt_terminal_scroll_viewport(handle(), c_scroll(scroll)); }

VtResult<void> VtTerminal::set_raw(TvtTerminalOption option, const void* value) {
  return check(tvt_terminal_set(handle(), option, value));
}

// The box's address is the user data every trampoline gets.
VtResult<void> VtTerminal::install(TvtTerminalOption option, const void* trampoline) {
  // User data goes in first, so a trampoline is not registered when setting its box address fails.
  if (VtResult<void> set = set_raw(TVT_TERMINAL_OPT_USERDATA, handlers_.get()); !set.ok()) return set;
  return set_raw(option, trampoline);
}

// The closure is stored before the trampoline is registered, so it is in place by the time the
// engine can call it. If registration fails, the new closure still replaces the old one; the other
// two setters work the same way.
VtResult<void> VtTerminal::set_write_pty(VtHandlers::WritePty handler) {
  handlers_->write_pty = std::move(handler);
  return install(TVT_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void*>(&trampoline::write_pty));
}

VtResult<void> VtTerminal::set_bell(VtHandlers::Bell handler) {
  handlers_->bell = std::move(handler);
  return install(TVT_TERMINAL_OPT_BELL, reinterpret_cast<const void*>(&trampoline::bell));
}

VtResult<void> VtTerminal::set_color_scheme(VtHandlers::ColorScheme handler) {
  handlers_->color_scheme = std::move(handler);
  return install(TVT_TERMINAL_OPT_COLOR_SCHEME, reinterpret_cast<const void*>(&trampoline::color_scheme));
}

}  // namespace vt
