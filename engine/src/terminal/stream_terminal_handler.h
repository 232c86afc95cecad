// The stream handler that carries parsed output out on a terminal. Replies
// and host questions go through eight effect slots, so dispatch never calls
// the host directly and tests can install their own effects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kitty/apc_handler.h"
#include "osc/command.h"
#include "parser/parser.h"
#include "sgr/attribute.h"
#include "terminal/modes.h"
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

enum class DeviceAttributesKind : uint8_t { Primary = 0, Secondary = 1, Tertiary = 2 };

// XTWINOPS requests that are answered: CSI 14 t, 16 t, 18 t and 21 t.
enum class WindowOpsRequest : uint8_t { TextAreaPixels = 0, CellPixels = 1, TextAreaCells = 2, Title = 3 };

// The question-mark flag of a device status request, next to its number.
inline constexpr uint16_t kStatusQuestionMark = 0x8000;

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
  // Printable code points in order, as print one by one would.
  void printRun(std::span<const uint32_t> codepoints);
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

  // Terminal operations that can fail; a failure is logged and dropped.
  void linefeed();
  void index();
  void nextLine();
  void reverseIndex();
  void decaln();
  void setMode(ModeTag tag);
  void resetMode(ModeTag tag);
  void scrollUp(uint16_t count);
  void printRepeat(uint16_t count);
  // SGR on the cursor style; a style the page cannot hold is given up.
  void setAttribute(const sgr::Attribute& attribute);
  // Registers the cursor style that SGR sequences left for the next action.
  // Every other action, and the end of each write, starts with this.
  void settleStyle() {
    if (pending_sgr_count_ != 0) registerPendingStyle();
  }

  // Answers to the program, each handed to writePty in one piece.
  void deviceAttributes(DeviceAttributesKind kind);
  void enquiry();
  void deviceStatusReport(uint16_t request);
  void requestMode(ModeTag tag);
  void requestModeFlag(uint16_t number, bool ansi);
  void xtversion();
  void saveMode(ModeTag tag);
  void restoreMode(ModeTag tag);
  void saveCursorOrMargins();
  void windowOps(WindowOpsRequest request);
  void queryKittyKeyboard();

  // OSC actions.
  void changeWindowTitle(std::span<const uint8_t> title);
  void semanticPrompt(const osc::SemanticPrompt& prompt);
  void colorOperation(const osc::ColorOperation& operation);
  void kittyColorProtocol(const osc::KittyColorProtocol& protocol);
  void startHyperlink(std::string_view uri, std::optional<std::string_view> id);

 private:
  // C0, ESC.
  void designateCharset(const Parser::Esc& esc);
  void lockingShift(const Parser::Esc& esc, CharsetSlot slot, bool right, std::string_view invalid);
  void singleShift(const Parser::Esc& esc, CharsetSlot slot, std::string_view invalid);
  void fillAlignmentRows();

  // CSI by final.
  std::optional<uint16_t> countOf(const Parser::Csi& csi, std::string_view invalid, char row);
  void cursorPosition(const Parser::Csi& csi);
  void eraseInDisplay(const Parser::Csi& csi);
  void eraseInLine(const Parser::Csi& csi);
  void tabulationControl(const Parser::Csi& csi);
  void tabClear(const Parser::Csi& csi);
  void selectGraphicRendition(const Parser::Csi& csi);
  void registerPendingStyle();
  void deviceAttributesRequest(const Parser::Csi& csi);
  void deviceStatusRequest(const Parser::Csi& csi);
  void topAndBottomMargins(const Parser::Csi& csi);
  void saveCursorOrLeftRightMargins(const Parser::Csi& csi);

  // CSI modes, keyboard protocols and private controls.
  void setOrResetModes(const Parser::Csi& csi, bool set);
  void requestModeCommand(const Parser::Csi& csi);
  void saveOrRestoreModes(const Parser::Csi& csi);
  void privateSaveCommand(const Parser::Csi& csi);
  void shiftEscape(const Parser::Csi& csi);
  void privateQCommand(const Parser::Csi& csi);
  void cursorStyle(const Parser::Csi& csi);
  void characterProtection(const Parser::Csi& csi);
  void privateMCommand(const Parser::Csi& csi);
  void modifyKeyFormat(const Parser::Csi& csi);
  void privateNCommand(const Parser::Csi& csi);
  void kittyKeyboard(const Parser::Csi& csi);
  void setKittyKeyboard(const Parser::Csi& csi);
  void windowOperations(const Parser::Csi& csi);
  void statusDisplay(const Parser::Csi& csi);

  void reportMode(uint16_t number, bool ansi, uint8_t state);
  void reply(std::span<const uint8_t> bytes);
  void setPaletteEntry(uint8_t index, color::Rgb rgb);
  void resetPaletteEntry(uint8_t index);

  // An SGR sequence whose style is not registered yet, kept to be replayed
  // one attribute at a time when the page cannot take the combined style.
  struct PendingSgr {
    std::array<uint16_t, Parser::kMaxParams> params;
    uint8_t count;
    uint32_t separators;
  };
  // A redraw that sets the foreground and the background in two sequences
  // per cell then registers one style per cell rather than two.
  static constexpr size_t kMaxPendingSgr = 4;

  Terminal* terminal_;
  StreamTerminalEffects effects_;
  Style style_before_sgr_;
  std::array<PendingSgr, kMaxPendingSgr> pending_sgr_{};
  uint8_t pending_sgr_count_ = 0;
  std::optional<uint64_t> apc_max_bytes_;
  apc::Handler apc_{terminal_->screen().allocator()};
};

}  // namespace tvt
