#include "terminal/stream_terminal_handler.h"

namespace tvt {

// Cells are written by the print operations; until this handler is wired to
// them printed text leaves the screen unchanged.
void StreamTerminalHandler::print(uint32_t) {}

void StreamTerminalHandler::execute(uint8_t byte) {
  Screen& screen = terminal_->screen();
  const Cursor& cursor = screen.cursor();
  switch (byte) {
    case 0x05:
      // An empty answerback sends nothing.
      if (auto answer = effects_.enquiry(effects_.context); !answer.empty()) effects_.writePty(effects_.context, answer);
      return;
    case 0x07:
      return effects_.bell(effects_.context);
    case 0x08:
      if (cursor.x > 0) screen.cursorAbsolute(static_cast<uint16_t>(cursor.x - 1), cursor.y);
      return;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      if (cursor.y + 1 < terminal_->rows) return screen.cursorDown(1);
      // Out of memory keeps the cursor on the last row; nothing is lost.
      (void)screen.cursorDownScroll();
      return;
    case 0x0D:
      return screen.cursorAbsolute(0, cursor.y);
    default:
      return;
  }
}

// Sequences are carried out by the dispatch code; until it is wired here
// they change nothing.
void StreamTerminalHandler::csiDispatch(const Parser::Csi&) {}
void StreamTerminalHandler::escDispatch(const Parser::Esc&) {}
void StreamTerminalHandler::oscDispatch(const osc::Command&) {}

}  // namespace tvt
