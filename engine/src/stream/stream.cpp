/*
 * Turns parsed escape sequences and unusual control bytes into log text; each log line is sent
 * when its local Line is destroyed.
 */
#include "stream/stream.h"

#include "fmt/slice.h"

namespace tvt {

void Stream::formatEsc(log::Line& out, const Parser::Esc& esc) {
  out.append("ESC ");
  for (uint8_t b : esc.intermediates) out.append(static_cast<char>(b));
  out.append(' ');
  out.append(static_cast<char>(esc.final));
}

// Only the parameter values are written, not their separators, so 4:3 and 4;3 log alike.
void Stream::formatCsi(log::Line& out, const Parser::Csi& csi) {
  out.append("ESC [ ");
  for (uint8_t b : csi.intermediates) out.append(static_cast<char>(b));
  out.append(' ');
  fmt::formatSliceU16(out, csi.params);
  out.append(' ');
  out.append(static_cast<char>(csi.final));
}

void Stream::logInvalidC0Character(uint8_t byte) {
  if (!log::enabled()) return;
  log::Line line(log::Level::Warning, "stream");
  line.append("invalid C0 character, ignoring: 0x");
  line.appendHex(byte);
}

void Stream::logC1(uint8_t byte) {
  if (!log::enabled()) return;
  log::Line line(log::Level::Info, "stream");
  line.append("executing C1 0x");
  line.appendHex(byte);
  line.append(" as ESC ");
  // A C1 byte equals ESC plus the byte less 0x40: 0x85 gives 0x45, 'E'.
  line.append(static_cast<char>(byte - 0x40));
}

// dispatch sends finals above 0x7D here, such as '~' (0x7E), instead of to the handler.
void Stream::logUnimplementedCsi(const Parser::Csi& csi) {
  if (!log::enabled()) return;
  log::Line line(log::Level::Warning, "stream");
  line.append("unimplemented CSI action: ");
  formatCsi(line, csi);
}

}  // namespace tvt
