#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "tvt/tvt.h"

namespace vt {

class VtTerminalView;

// The host closures of one terminal, one slot per callback key 1 to 8 of the
// engine. The box lives at a stable address: the engine holds it as the
// terminal's user data. Every closure receives a read-only view of the
// terminal, so it can ask questions but cannot write, resize or reset the
// terminal in the middle of the write that called it.
struct VtHandlers {
  using WritePty = std::function<void(const VtTerminalView&, std::span<const std::uint8_t>)>;
  using Bell = std::function<void(const VtTerminalView&)>;
  using Enquiry = std::function<TvtString(const VtTerminalView&)>;
  using Xtversion = std::function<TvtString(const VtTerminalView&)>;
  using TitleChanged = std::function<void(const VtTerminalView&)>;
  using Size = std::function<std::optional<TvtSizeReportSize>(const VtTerminalView&)>;
  // 0 light, 1 dark; nothing when the host does not know.
  using ColorScheme = std::function<std::optional<std::int32_t>(const VtTerminalView&)>;
  using DeviceAttributes = std::function<std::optional<TvtDeviceAttributes>(const VtTerminalView&)>;

  WritePty write_pty;
  Bell bell;
  Enquiry enquiry;
  Xtversion xtversion;
  TitleChanged title_changed;
  Size size;
  ColorScheme color_scheme;
  DeviceAttributes device_attributes;
};

// The C callbacks the binding installs for keys 1, 2 and 7. They reach the
// closure through the user data and stop the process on a null terminal or
// an empty slot: a callback cannot unwind into the engine.
namespace trampoline {
void write_pty(TvtTerminal* terminal, void* userdata, const std::uint8_t* bytes, std::uint64_t len) noexcept;
void bell(TvtTerminal* terminal, void* userdata) noexcept;
bool color_scheme(TvtTerminal* terminal, void* userdata, std::uint32_t* out) noexcept;
}  // namespace trampoline

}  // namespace vt
