// How the terminal entry points reach the handle behind a TvtTerminal.
// Queries may run at any time, also from inside a host callback; entry
// points that change the terminal refuse there (and log), because the
// engine is in the middle of an operation.
#pragma once

#include "terminal/terminal_handle.h"

namespace tvt::capi {

inline const TerminalHandle* readableTerminal(const TvtTerminal* terminal) { return TerminalHandle::from(terminal); }

// Null when terminal is null or inside one of its own callbacks.
inline TerminalHandle* writableTerminal(TvtTerminal* terminal, const char* entry_point) {
  TerminalHandle* handle = TerminalHandle::from(terminal);
  if (!handle) return nullptr;
  if (handle->inCallback()) {
    TerminalHandle::logReentry(entry_point);
    return nullptr;
  }
  return handle;
}

}  // namespace tvt::capi
