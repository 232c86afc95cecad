// The one list of the terminal's modes: bit in ModePacked, mode number, ANSI
// or DEC private, value after creation and full reset.
#pragma once

#include <array>
#include <cstdint>

namespace tvt {

struct ModeEntry {
  uint16_t number;
  bool ansi;
  bool default_value;
};

// Index in this table is the mode's bit.
inline constexpr std::array<ModeEntry, 41> kModeTable{{
    {2, true, false},      // KAM
    {4, true, false},      // IRM
    {12, true, true},      // SRM
    {20, true, false},     // LNM
    {1, false, false},     // DECCKM
    {3, false, false},     // DECCOLM
    {4, false, false},     // DECSCLM
    {5, false, false},     // DECSCNM
    {6, false, false},     // DECOM
    {7, false, true},      // DECAWM
    {8, false, false},     // DECARM
    {9, false, false},     // X10 mouse
    {12, false, false},    // cursor blinking
    {25, false, true},     // DECTCEM
    {40, false, false},    // allow 80/132 columns
    {45, false, false},    // reverse wraparound
    {47, false, false},    // alternate screen
    {66, false, false},    // DECNKM
    {67, false, false},    // DECBKM
    {69, false, false},    // DECLRMM
    {1000, false, false},  // normal mouse
    {1002, false, false},  // button-event mouse
    {1003, false, false},  // any-event mouse
    {1004, false, false},  // focus reports
    {1005, false, false},  // UTF-8 mouse format
    {1006, false, false},  // SGR mouse format
    {1007, false, true},   // alternate scroll
    {1015, false, false},  // urxvt mouse format
    {1016, false, false},  // SGR pixel mouse format
    {1035, false, true},   // special modifiers with NumLock
    {1036, false, true},   // Meta sends ESC
    {1039, false, false},  // Alt sends ESC
    {1045, false, false},  // extended reverse wraparound
    {1047, false, false},  // alternate screen, erased on leaving
    {1048, false, false},  // save or restore the cursor
    {1049, false, false},  // alternate screen with cursor save and erase
    {2004, false, false},  // bracketed paste
    {2026, false, false},  // synchronized output
    {2027, false, false},  // grapheme clustering
    {2031, false, false},  // colour-scheme change reports
    {2048, false, false},  // in-band size reports
}};

}  // namespace tvt
