/*
 * Turns a mode tag and state into reply bytes: tag 0x8004 with state 1 becomes ESC [4;1$y.
 */
#include "terminal/mode_report.h"

namespace tvt::ModeReport {

bool encode(ModeTag tag, uint8_t state, fmt::BufferWriter& writer) {
  writer.write("\x1b[");
  if ((tag & kModeAnsiBit) == 0) writer.writeByte('?');
  writer.writeDecimal(tag & ~kModeAnsiBit);
  writer.writeByte(';');
  writer.writeDecimal(state);
  writer.write("$y");
  return !writer.overflowed();
}

}  // namespace tvt::ModeReport
