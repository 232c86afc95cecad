#include "vt_terminal.h"

#include <utility>

namespace vt {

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

VtTerminal::VtTerminal(VtTerminal&& other) noexcept
    : VtTerminalView(std::exchange(other.handle_, nullptr)), handlers_(std::move(other.handlers_)) {}

VtTerminal& VtTerminal::operator=(VtTerminal&& other) noexcept {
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

}  // namespace vt
