/*
 * Turns the state of a screen and its cursor into escape sequences that set the same state in the
 * terminal reading them. Apart from the pen, which starts with a reset, a part at its default
 * writes nothing, so the reader has to start from those defaults. The cursor position has a
 * function of its own, so that a caller can write it after other sequences that move the cursor.
 */
#include "formatter/screen_extras.h"

#include <array>
#include <string_view>

#include "formatter/formatter_extras.h"
#include "formatter/program_string.h"
#include "formatter/style_encoder.h"

namespace tvt::formatter {

namespace {

// Leaves the OSC 8 link open, so text printed after the replay still belongs to it. A link without
// an explicit id gets an empty parameter field, and the reader makes up its own.
Expected<void, FormatError> writeHyperlink(Sink& sink, const CursorHyperlink* link) {
  if (!link) return {};
  if (link->explicit_id) {
    if (auto w = sink.write("\x1b]8;id="); !w) return w;
    if (auto w = writeProgramString(sink, link->id.bytes()); !w) return w;
    if (auto w = sink.write(";"); !w) return w;
  } else {
    if (auto w = sink.write("\x1b]8;;"); !w) return w;
  }
  if (auto w = writeProgramString(sink, link->uri.bytes()); !w) return w;
  return sink.write("\x1b\\");
}

// The 1 after the flags asks the reader to replace its current flags rather than add to or remove
// from them.
Expected<void, FormatError> writeKittyKeyboard(Sink& sink, uint8_t flags) {
  if (flags == 0) return {};
  if (auto w = sink.write("\x1b[="); !w) return w;
  if (auto w = sink.writeDecimal(flags); !w) return w;
  return sink.write(";1u");
}

// An empty result means that no designation is written for the slot.
std::string_view charsetFinal(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return {};
    case Charset::Ascii: return "B";
    case Charset::British: return "A";
    case Charset::DecSpecial: return "0";
  }
  return {};
}

std::string_view glInvocation(CharsetSlot slot) {
  switch (slot) {
    case CharsetSlot::G0: return {};
    case CharsetSlot::G1: return "\x0e";
    case CharsetSlot::G2: return "\x1bn";
    case CharsetSlot::G3: return "\x1bo";
  }
  return {};
}

// G2 counts as the default here, unlike G0 on the GL side, and there is no locking shift that puts
// G0 into GR.
std::string_view grInvocation(CharsetSlot slot) {
  switch (slot) {
    case CharsetSlot::G0: return {};
    case CharsetSlot::G1: return "\x1b~";
    case CharsetSlot::G2: return {};
    case CharsetSlot::G3: return "\x1b|";
  }
  return {};
}

Expected<void, FormatError> writeCharsets(Sink& sink, const CharsetState& state) {
  constexpr std::array<std::string_view, 4> kIntermediates{"(", ")", "*", "+"};
  // The slot number picks the intermediate, so there may be no more than four charsets. DecSpecial
  // in slot 0 becomes ESC ( 0.
  for (size_t slot = 0; slot < state.charsets.size(); ++slot) {
    const std::string_view final_byte = charsetFinal(state.charsets[slot]);
    if (final_byte.empty()) continue;
    if (auto w = sink.write("\x1b"); !w) return w;
    if (auto w = sink.write(kIntermediates[slot]); !w) return w;
    if (auto w = sink.write(final_byte); !w) return w;
  }
  if (auto w = sink.write(glInvocation(state.gl)); !w) return w;
  return sink.write(grInvocation(state.gr));
}

}  // namespace

Expected<void, FormatError> writeScreenState(Sink& sink, const Screen& screen, uint8_t flags) {
  const Cursor& cursor = screen.cursor();
  if (flags & screen_extra::kStyle) {
    if (auto w = writeVtStyle(sink, cursor.style); !w) return w;
  }
  if (flags & screen_extra::kHyperlink) {
    if (auto w = writeHyperlink(sink, cursor.hyperlink); !w) return w;
  }
  if ((flags & screen_extra::kProtection) && cursor.protected_) {
    if (auto w = sink.write("\x1b[1\"q"); !w) return w;
  }
  if (flags & screen_extra::kKittyKeyboard) {
    if (auto w = writeKittyKeyboard(sink, screen.kitty_keyboard.current()); !w) return w;
  }
  if (flags & screen_extra::kCharsets) {
    if (auto w = writeCharsets(sink, screen.charset); !w) return w;
  }
  return {};
}

Expected<void, FormatError> writeCursorPosition(Sink& sink, const Screen& screen, uint16_t origin_x,
                                                uint16_t origin_y) {
  const Cursor& cursor = screen.cursor();
  // A cursor left of or above the origin is clamped to it instead of wrapping round. With origin
  // 4, column 9 gives 5 and is written as 6, while column 2 gives 0 and is written as 1.
  const uint16_t x = cursor.x > origin_x ? static_cast<uint16_t>(cursor.x - origin_x) : 0;
  const uint16_t y = cursor.y > origin_y ? static_cast<uint16_t>(cursor.y - origin_y) : 0;
  if (auto w = sink.write("\x1b["); !w) return w;
  if (auto w = sink.writeDecimal(uint64_t{y} + 1); !w) return w;
  if (auto w = sink.write(";"); !w) return w;
  if (auto w = sink.writeDecimal(uint64_t{x} + 1); !w) return w;
  return sink.write("H");
}

}  // namespace tvt::formatter
