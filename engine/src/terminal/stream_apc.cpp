// APC strings: kitty graphics commands, executed on the terminal when the
// string ends, with their response written back to the program.
#include "terminal/kitty_graphics_execute.h"
#include "terminal/stream_terminal_handler.h"

namespace tvt {

void StreamTerminalHandler::apcStart() {
  apc_.max_bytes = apcMaxBytes();
  apc_.start();
}

void StreamTerminalHandler::apcPut(std::span<const uint8_t> bytes) { apc_.feed(bytes); }

void StreamTerminalHandler::apcEnd() {
  settleStyle();
  std::optional<kitty::Command> command = apc_.end();
  if (!command) return;
  const std::optional<kitty::Response> response = kitty::execute(*terminal_, *command, kitty::Clock::boottime());
  kitty::freeCommandData(apc_.allocator(), *command);
  if (!response || !effects_.writePty) return;
  uint8_t encoded[kitty::kResponseCapacity];
  const size_t len = kitty::encodeResponse(*response, encoded);
  effects_.writePty(effects_.context, std::span<const uint8_t>(encoded, len));
}

}  // namespace tvt
