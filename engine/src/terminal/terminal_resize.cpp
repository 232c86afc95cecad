#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

Expected<void, TerminalError> Terminal::resize(const Allocator&, uint16_t new_cols, uint16_t new_rows) {
  if (new_cols == cols && new_rows == rows) return {};
  log::warn("terminal", "resize to a new size is not available yet, cols=", uint64_t{new_cols},
            " rows=", uint64_t{new_rows});
  return fail(TerminalError::ResizeUnavailable);
}

}  // namespace tvt
