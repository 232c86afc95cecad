// The log lines of the stream dispatch: a sequence that does not fit its
// rules is dropped with one warning naming it, and a terminal operation that
// fails is reported with the action it served.
#pragma once

#include <cstdint>
#include <string_view>

#include "parser/parser.h"
#include "stream/stream.h"
#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt::stream_warning {

inline constexpr std::string_view kScope = "stream";

// message, then the sequence in its log form.
inline void csi(std::string_view message, const Parser::Csi& sequence, log::Level level = log::Level::Warning) {
  if (!log::enabled()) return;
  log::Line line(level, kScope);
  line.append(message);
  Stream::formatCsi(line, sequence);
}

inline void esc(std::string_view message, const Parser::Esc& sequence) {
  if (!log::enabled()) return;
  log::Line line(log::Level::Warning, kScope);
  line.append(message);
  Stream::formatEsc(line, sequence);
}

// "ignoring unimplemented CSI F with intermediates: " and the intermediates
// as they came.
inline void rawIntermediates(char final, const Parser::Csi& sequence) {
  if (!log::enabled()) return;
  log::Line line(log::Level::Warning, kScope);
  line.append("ignoring unimplemented CSI ");
  line.append(final);
  line.append(" with intermediates: ");
  for (uint8_t b : sequence.intermediates) line.append(static_cast<char>(b));
}

inline void number(std::string_view message, uint64_t value) { log::warn(kScope, message, value); }

// "error handling VT action action=.<action> err=error.<name>"
template <typename Name>
void actionFailed(std::string_view action, Name name) {
  log::warn("stream_terminal", "error handling VT action action=", ".", action, " err=", "error.", name);
}

}  // namespace tvt::stream_warning
