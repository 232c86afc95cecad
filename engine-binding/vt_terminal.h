#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "tvt/tvt.h"
#include "vt_handlers.h"
#include "vt_result.h"

namespace vt {

// Read-only access to a terminal: the queries and nothing that changes it.
// Host callbacks receive one of these; VtTerminal is one too.
class VtTerminalView {
 public:
  explicit VtTerminalView(const TvtTerminal* handle) : handle_(handle) {}

  const TvtTerminal* handle() const { return handle_; }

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

 private:
  VtTerminal(TvtTerminal* handle, std::unique_ptr<VtHandlers> handlers);
  void release();

  std::unique_ptr<VtHandlers> handlers_;
};

}  // namespace vt
