#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tvt/tvt.h"
#include "vt_grid_ref.h"
#include "vt_handlers.h"
#include "vt_result.h"

namespace vt {

// How the viewport moves: to the top of the scrollback, back to following
// the active area, or by a signed number of rows (negative is up).
struct VtScroll {
  enum class Kind { Top = 0, Bottom = 1, Delta = 2 };
  Kind kind = Kind::Bottom;
  std::int64_t delta = 0;

  static VtScroll top() { return {Kind::Top, 0}; }
  static VtScroll bottom() { return {Kind::Bottom, 0}; }
  static VtScroll by(std::int64_t rows) { return {Kind::Delta, rows}; }
};

// Read-only access to a terminal: the queries and nothing that changes it.
// Host callbacks receive one of these; VtTerminal is one too.
class VtTerminalView {
 public:
  explicit VtTerminalView(const TvtTerminal* handle) : handle_(handle) {}

  const TvtTerminal* handle() const { return handle_; }

  VtResult<std::uint16_t> cols() const;
  VtResult<std::uint16_t> rows() const;
  VtResult<std::int32_t> active_screen() const;  // 0 primary, 1 alternate
  VtResult<std::uint8_t> kitty_keyboard_flags() const;
  VtResult<TvtTerminalScrollbar> scrollbar() const;
  VtResult<bool> mouse_tracking() const;
  // InvalidValue when the title's bytes are not valid UTF-8.
  VtResult<std::string> title() const;
  // A mode number, with TVT_MODE_ANSI_BIT for an ANSI mode.
  VtResult<bool> mode(std::uint16_t mode) const;
  VtResult<VtGridRef> grid_ref(VtPoint point) const;

 protected:
  const TvtTerminal* handle_;
};

// Owns one engine terminal and the box of its host closures.
class VtTerminal : public VtTerminalView {
 public:
  struct Options {
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
    std::uint64_t max_scrollback = 0;  // bytes
  };

  // The engine terminal with an empty closure box (tvt_terminal_new).
  static VtResult<VtTerminal> create(const Options& options);

  VtTerminal(VtTerminal&& other) noexcept;
  VtTerminal& operator=(VtTerminal&& other) noexcept;
  VtTerminal(const VtTerminal&) = delete;
  VtTerminal& operator=(const VtTerminal&) = delete;
  ~VtTerminal();

  using VtTerminalView::handle;
  // The terminal was made writable by this object, so handing the mutable
  // handle back is sound.
  TvtTerminal* handle() { return const_cast<TvtTerminal*>(handle_); }

  void vt_write(std::span<const std::uint8_t> bytes);
  VtResult<void> resize(std::uint16_t cols, std::uint16_t rows, std::uint32_t cell_width_px,
                        std::uint32_t cell_height_px);
  void scroll_viewport(VtScroll scroll);
  // Any terminal option, with the value as tvt_terminal_set takes it.
  VtResult<void> set_raw(TvtTerminalOption option, const void* value);

  // Host callbacks: the closure replaces the previous one; the engine calls
  // it from inside vt_write (or resize, for the in-band size report).
  VtResult<void> set_write_pty(VtHandlers::WritePty handler);
  VtResult<void> set_bell(VtHandlers::Bell handler);
  VtResult<void> set_color_scheme(VtHandlers::ColorScheme handler);

 private:
  VtTerminal(TvtTerminal* handle, std::unique_ptr<VtHandlers> handlers);
  VtResult<void> install(TvtTerminalOption option, const void* trampoline);
  void release();

  std::unique_ptr<VtHandlers> handlers_;
};

}  // namespace vt
