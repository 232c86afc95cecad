// The terminal handle's six entry points.
#include "capi/terminal_handle_access.h"
#include "terminal/terminal_handle.h"
#include "tvt/terminal.h"

using tvt::TerminalHandle;
using tvt::capi::writableTerminal;

TVT_API TvtResult tvt_terminal_new(const TvtAllocator* allocator, TvtTerminal** out, TvtTerminalOptions options) {
  if (!out) return TVT_INVALID_VALUE;
  *out = nullptr;
  // Tested after the output has been set to null, so a refused size, like a failed allocation,
  // leaves the caller with a null handle and not an old pointer.
  if (options.cols == 0 || options.rows == 0) return TVT_INVALID_VALUE;
  TerminalHandle* handle = TerminalHandle::create(tvt::Allocator(allocator), options);
  if (!handle) return TVT_OUT_OF_MEMORY;
  *out = handle->c();
  return TVT_SUCCESS;
}

TVT_API void tvt_terminal_free(TvtTerminal* terminal) {
  // Inside one of the terminal's own callbacks writableTerminal returns null, so the free is
  // logged and refused and the terminal stays alive; the caller has to free it again later.
  TerminalHandle::destroy(writableTerminal(terminal, "tvt_terminal_free"));
}

TVT_API void tvt_terminal_reset(TvtTerminal* terminal) {
  if (TerminalHandle* handle = writableTerminal(terminal, "tvt_terminal_reset")) handle->terminal().fullReset();
}

TVT_API TvtResult tvt_terminal_resize(TvtTerminal* terminal, uint16_t cols, uint16_t rows, uint32_t cell_width,
                                      uint32_t cell_height) {
  TerminalHandle* handle = writableTerminal(terminal, "tvt_terminal_resize");
  // The handle is fetched before the sizes are judged, so a call from inside a callback is logged
  // even if its sizes are zero.
  if (!handle || cols == 0 || rows == 0) return TVT_INVALID_VALUE;
  // Running out of memory is the only way a resize fails.
  return handle->resize(cols, rows, cell_width, cell_height) ? TVT_SUCCESS : TVT_OUT_OF_MEMORY;
}

TVT_API TvtResult tvt_terminal_set(TvtTerminal* terminal, TvtTerminalOption option, const void* value) {
  TerminalHandle* handle = writableTerminal(terminal, "tvt_terminal_set");
  if (!handle) return TVT_INVALID_VALUE;
  auto set = handle->set(option, value);
  if (set) return TVT_SUCCESS;
  // Running out of memory is the only error kept distinct; all other reasons for refusing an
  // option collapse into TVT_INVALID_VALUE.
  return set.error() == tvt::TerminalSetError::OutOfMemory ? TVT_OUT_OF_MEMORY : TVT_INVALID_VALUE;
}

TVT_API void tvt_terminal_vt_write(TvtTerminal* terminal, const uint8_t* data, size_t len) {
  TerminalHandle* handle = writableTerminal(terminal, "tvt_terminal_vt_write");
  // An empty write ends here, so data may be null when len is 0.
  if (!handle || len == 0) return;
  handle->write(std::span<const uint8_t>(data, len));
}
