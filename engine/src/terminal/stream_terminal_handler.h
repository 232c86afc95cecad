// The stream handler that carries parsed output out on a terminal. Replies
// and host questions go through eight effect slots, so dispatch never calls
// the host directly and tests can install their own effects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kitty/apc_handler.h"
#include "osc/command.h"
#include "parser/parser.h"
#include "terminal/terminal.h"
#include "tvt/terminal.h"

namespace tvt {

// The device-attributes answer the reply code formats.
struct DeviceAttributesForm {
  std::span<const uint16_t> features;
  uint16_t conformance_level = 62;
  uint16_t device_type = 1;
  uint16_t firmware_version = 0;
  uint16_t rom_cartridge = 0;
  uint32_t unit_id = 0;
};

struct StreamTerminalEffects {
  void* context = nullptr;
  void (*writePty)(void* context, std::span<const uint8_t> bytes) = nullptr;
  void (*bell)(void* context) = nullptr;
  std::optional<uint32_t> (*colorScheme)(void* context) = nullptr;
  DeviceAttributesForm (*deviceAttributes)(void* context) = nullptr;
  std::span<const uint8_t> (*enquiry)(void* context) = nullptr;
  std::optional<TvtSizeReportSize> (*size)(void* context) = nullptr;
  void (*titleChanged)(void* context) = nullptr;
  std::span<const uint8_t> (*xtversion)(void* context) = nullptr;
};

class StreamTerminalHandler {
 public:
  // The largest APC command accepted when the host set none.
  static constexpr uint64_t kDefaultApcMaxBytes = 68'157'440;

  StreamTerminalHandler(Terminal* terminal, const StreamTerminalEffects& effects)
      : terminal_(terminal), effects_(effects) {}

  void print(uint32_t codepoint);
  void execute(uint8_t byte);
  void csiDispatch(const Parser::Csi& csi);
  void escDispatch(const Parser::Esc& esc);
  void oscDispatch(const osc::Command& command);
  void apcStart();
  void apcPut(std::span<const uint8_t> bytes);
  void apcEnd();

  const StreamTerminalEffects& effects() const { return effects_; }
  void setApcMaxBytes(std::optional<uint64_t> bytes) { apc_max_bytes_ = bytes; }
  uint64_t apcMaxBytes() const { return apc_max_bytes_.value_or(kDefaultApcMaxBytes); }

 private:
  Terminal* terminal_;
  StreamTerminalEffects effects_;
  std::optional<uint64_t> apc_max_bytes_;
  apc::Handler apc_{terminal_->screen().allocator()};
};

}  // namespace tvt
