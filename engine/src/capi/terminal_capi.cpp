// The terminal handle's six entry points.
#include "terminal/terminal_handle.h"
#include "tvt/terminal.h"

using tvt::TerminalHandle;

TVT_API TvtResult tvt_terminal_new(const TvtAllocator* allocator, TvtTerminal** out, TvtTerminalOptions options) {
  if (!out) return TVT_INVALID_VALUE;
  *out = nullptr;
  if (options.cols == 0 || options.rows == 0) return TVT_INVALID_VALUE;
  TerminalHandle* handle = TerminalHandle::create(tvt::Allocator(allocator), options);
  if (!handle) return TVT_OUT_OF_MEMORY;
  *out = handle->c();
  return TVT_SUCCESS;
}

TVT_API void tvt_terminal_free(TvtTerminal* terminal) { TerminalHandle::destroy(TerminalHandle::from(terminal)); }

TVT_API void tvt_terminal_reset(TvtTerminal* terminal) {
  if (terminal) TerminalHandle::from(terminal)->terminal().fullReset();
}

TVT_API TvtResult tvt_terminal_resize(TvtTerminal* terminal, uint16_t cols, uint16_t rows, uint32_t cell_width,
                                      uint32_t cell_height) {
  if (!terminal || cols == 0 || rows == 0) return TVT_INVALID_VALUE;
  auto resized = TerminalHandle::from(terminal)->resize(cols, rows, cell_width, cell_height);
  if (resized) return TVT_SUCCESS;
  return resized.error() == tvt::TerminalError::OutOfMemory ? TVT_OUT_OF_MEMORY : TVT_INVALID_VALUE;
}

TVT_API TvtResult tvt_terminal_set(TvtTerminal* terminal, TvtTerminalOption option, const void* value) {
  if (!terminal) return TVT_INVALID_VALUE;
  auto set = TerminalHandle::from(terminal)->set(option, value);
  if (set) return TVT_SUCCESS;
  return set.error() == tvt::TerminalSetError::OutOfMemory ? TVT_OUT_OF_MEMORY : TVT_INVALID_VALUE;
}

TVT_API void tvt_terminal_vt_write(TvtTerminal* terminal, const uint8_t* data, size_t len) {
  if (!terminal || len == 0) return;
  TerminalHandle::from(terminal)->write(std::span<const uint8_t>(data, len));
}
