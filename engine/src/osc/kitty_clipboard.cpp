// OSC 5522: kitty's clipboard protocol, "metadata" or "metadata;payload".
#include "osc/build_input.h"

namespace tvt::osc {

Built buildKittyClipboard(BuildInput& in) {
  if (!in.has_payload) return Built::rejected;
  const std::string_view capture = in.bytes();
  // The whole capture counts as metadata until a ";" is found. A missing payload stays nullopt,
  // while "a;" gives an empty one, and later ";" stay inside the payload.
  KittyClipboardProtocol command{capture, std::nullopt, in.terminator};
  if (const size_t semicolon = capture.find(';'); semicolon != std::string_view::npos) {
    command.metadata = capture.substr(0, semicolon);
    command.payload = capture.substr(semicolon + 1);
  }
  in.command.payload = command;
  return Built::command;
}

}  // namespace tvt::osc
