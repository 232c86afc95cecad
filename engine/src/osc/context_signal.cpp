// OSC 3008: context signals, "start=id;metadata" or "end=id;metadata".
#include "osc/build_input.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

constexpr std::string_view kScope = "osc_context_signal";
constexpr size_t kMaxIdLen = 64;
constexpr size_t kQuotedPrefixLen = 10;

bool printableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

Built buildContextSignal(BuildInput& in) {
  const std::string_view payload = in.bytes();
  if (!in.has_payload || payload.empty()) return Built::rejected;
  ContextSignal signal{};
  std::string_view rest;
  if (payload.starts_with("start=")) {
    signal.action = ContextSignalAction::start;
    rest = payload.substr(6);
  } else if (payload.starts_with("end=")) {
    signal.action = ContextSignalAction::end;
    rest = payload.substr(4);
  } else {
    log::warn(kScope, "OSC 3008: expected 'start=' or 'end=' prefix, got: ",
              payload.substr(0, kQuotedPrefixLen));
    return Built::rejected;
  }
  if (rest.empty()) {
    log::warn(kScope, "OSC 3008: missing context ID");
    return Built::rejected;
  }
  const size_t id_end = rest.find(';');
  // Without a ";" id_end is npos and substr takes all of rest. From "start=abc;x=1" rest is
  // "abc;x=1", so the id is "abc" and the metadata "x=1".
  signal.id = rest.substr(0, id_end);
  if (signal.id.empty() || signal.id.size() > kMaxIdLen) {
    log::warn(kScope, "OSC 3008: context ID length ", signal.id.size(), " out of range (1-",
              kMaxIdLen, ")");
    return Built::rejected;
  }
  // One bad byte rejects the signal. Bytes from 0x80 up fail printableAscii() whether char is
  // signed (below 0x20) or unsigned (above 0x7E).
  for (char c : signal.id) {
    if (!printableAscii(c)) {
      static constexpr char kHex[] = "0123456789abcdef";
      // The shift needs an unsigned value, as a negative char would index outside kHex. ESC, 0x1b,
      // prints as '1' and 'b'.
      const auto byte = static_cast<uint8_t>(c);
      log::warn(kScope, "OSC 3008: invalid character 0x", kHex[byte >> 4], kHex[byte & 0xF],
                " in context ID");
      return Built::rejected;
    }
  }
  // "abc;" stores an empty metadata, since substr at the very end of rest is valid; "abc" leaves
  // the initial value.
  if (id_end != std::string_view::npos) signal.metadata = rest.substr(id_end + 1);
  in.command.payload = signal;
  return Built::command;
}

}  // namespace tvt::osc
