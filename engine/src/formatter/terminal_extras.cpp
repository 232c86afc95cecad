/*
 * Writes the state that belongs to the whole terminal rather than to one screen, each part by a
 * function that can be called alone. The palette is written in full and the tab stops are rebuilt
 * from nothing, while modes, margins, keyboard level and working directory appear only where they
 * differ from a default, which the reader is expected to have already. Positions are stored from 0
 * and written from 1.
 */
#include "formatter/terminal_extras.h"

#include <string_view>

#include "formatter/program_string.h"
#include "terminal/mode_table.h"

namespace tvt::formatter {

namespace {

// Keeps the leading zero, so 10 becomes "0a"; the #rrggbb form needs two digits for each channel.
Expected<void, FormatError> writeHexByte(Sink& sink, uint8_t byte) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const char digits[2] = {kHex[byte >> 4], kHex[byte & 0xF]};
  return sink.write(std::string_view(digits, 2));
}

// "\x1b[" a ";" b final
Expected<void, FormatError> writePair(Sink& sink, uint64_t a, uint64_t b, std::string_view final_byte) {
  if (auto w = sink.write("\x1b["); !w) return w;
  if (auto w = sink.writeDecimal(a); !w) return w;
  if (auto w = sink.write(";"); !w) return w;
  if (auto w = sink.writeDecimal(b); !w) return w;
  return sink.write(final_byte);
}

}  // namespace

// Entry 1 with the colour 205, 0, 0 becomes OSC 4;1;rgb:cd/00/00, ended by ESC \.
Expected<void, FormatError> writeVtPalette(Sink& sink, const Palette& palette) {
  for (size_t i = 0; i < palette.size(); ++i) {
    const color::Rgb& c = palette[i];
    if (auto w = sink.write("\x1b]4;"); !w) return w;
    if (auto w = sink.writeDecimal(i); !w) return w;
    if (auto w = sink.write(";rgb:"); !w) return w;
    if (auto w = writeHexByte(sink, c.r); !w) return w;
    if (auto w = sink.write("/"); !w) return w;
    if (auto w = writeHexByte(sink, c.g); !w) return w;
    if (auto w = sink.write("/"); !w) return w;
    if (auto w = writeHexByte(sink, c.b); !w) return w;
    if (auto w = sink.write("\x1b\\"); !w) return w;
  }
  return {};
}

// The variable names must stay the same as those writeCssColor refers to. Entry 1 with the colour
// 205, 0, 0 becomes "--vt-palette-1: #cd0000;".
Expected<void, FormatError> writeHtmlPalette(Sink& sink, const Palette& palette) {
  if (auto w = sink.write("<style>:root{"); !w) return w;
  for (size_t i = 0; i < palette.size(); ++i) {
    const color::Rgb& c = palette[i];
    if (auto w = sink.write("--vt-palette-"); !w) return w;
    if (auto w = sink.writeDecimal(i); !w) return w;
    if (auto w = sink.write(": #"); !w) return w;
    if (auto w = writeHexByte(sink, c.r); !w) return w;
    if (auto w = writeHexByte(sink, c.g); !w) return w;
    if (auto w = writeHexByte(sink, c.b); !w) return w;
    if (auto w = sink.write(";"); !w) return w;
  }
  return sink.write("}</style>");
}

// If private mode 7 is on by default and now off, ESC[?7l is written; the question mark is left
// out for ANSI modes.
Expected<void, FormatError> writeModes(Sink& sink, const ModePacked& current, const ModePacked& defaults) {
  for (const ModeEntry& entry : kModeTable) {
    const ModeTag tag = modeTag(entry);
    const bool on = current.get(tag);
    if (on == defaults.get(tag)) continue;
    if (auto w = sink.write(entry.ansi ? "\x1b[" : "\x1b[?"); !w) return w;
    if (auto w = sink.writeDecimal(entry.number); !w) return w;
    if (auto w = sink.write(on ? "h" : "l"); !w) return w;
  }
  return {};
}

// Margins that span the whole screen are skipped. With 24 rows, top 2 and bottom 20 give
// ESC[3;21r. A terminal takes the "s" form as left and right margins only while the mode for them
// is on, so the modes have to be replayed first. Setting margins also moves the cursor home.
Expected<void, FormatError> writeScrollingRegion(Sink& sink, const Terminal& terminal) {
  const ScrollingRegion& region = terminal.scrolling_region;
  if (region.top != 0 || region.bottom + 1 != terminal.rows) {
    if (auto w = writePair(sink, uint64_t{region.top} + 1, uint64_t{region.bottom} + 1, "r"); !w) return w;
  }
  if (region.left != 0 || region.right + 1 != terminal.cols) {
    return writePair(sink, uint64_t{region.left} + 1, uint64_t{region.right} + 1, "s");
  }
  return {};
}

// Clears every stop first, or the reader's default stops would remain among the stored ones. A
// stop can only be set at the cursor, so each is reached with CHA: column 8 gives ESC[9G and then
// ESC H. The cursor is left at the last stop.
Expected<void, FormatError> writeTabstops(Sink& sink, const Terminal& terminal) {
  if (auto w = sink.write("\x1b[3g"); !w) return w;
  for (uint16_t col = 0; col < terminal.cols; ++col) {
    if (!terminal.tabstops.get(col)) continue;
    if (auto w = sink.write("\x1b["); !w) return w;
    if (auto w = sink.writeDecimal(uint64_t{col} + 1); !w) return w;
    if (auto w = sink.write("G\x1bH"); !w) return w;
  }
  return {};
}

// Sets the modifyOtherKeys resource, number 4, to level 2.
Expected<void, FormatError> writeKeyboard(Sink& sink, const Terminal& terminal) {
  if (!terminal.flags.modifyOtherKeys2()) return {};
  return sink.write("\x1b[>4;2m");
}

// The path is filtered because an escape character inside it could end the OSC early and have the
// rest run as commands.
Expected<void, FormatError> writePwd(Sink& sink, const Terminal& terminal) {
  const std::string_view pwd = terminal.pwd.text();
  if (pwd.empty()) return {};
  if (auto w = sink.write("\x1b]7;"); !w) return w;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size());
  if (auto w = writeProgramString(sink, bytes); !w) return w;
  return sink.write("\x1b\\");
}

}  // namespace tvt::formatter
