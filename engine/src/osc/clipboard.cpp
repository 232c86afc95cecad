// OSC 52: clipboard contents as "kind;data", the kind defaulting to "c".
// The data is passed on undecoded.
#include "osc/build_input.h"

namespace tvt::osc {

Built buildClipboard(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  const std::string_view payload = in.bytes();
  if (payload.empty()) return Built::rejected;
  if (payload[0] == ';') {
    in.command.payload = ClipboardContents{'c', payload.substr(1)};
    return Built::command;
  }
  if (payload.size() < 2 || payload[1] != ';') return Built::rejected;
  in.command.payload = ClipboardContents{static_cast<uint8_t>(payload[0]), payload.substr(2)};
  return Built::command;
}

}  // namespace tvt::osc
