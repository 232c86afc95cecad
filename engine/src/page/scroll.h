// How the viewport is asked to move.
#pragma once

#include <cstdint>

#include "page/pin.h"

namespace tvt {

enum class ViewportTag : uint8_t { Active, Top, Pin };

enum class ScrollTag : uint8_t { Active = 0, Top = 1, Row = 2, DeltaRow = 3, DeltaPrompt = 4, Pin = 5 };

struct Scroll {
  ScrollTag tag = ScrollTag::Active;
  uint64_t row = 0;   // Row: absolute row from the first row of the list
  int64_t delta = 0;  // DeltaRow, DeltaPrompt: negative is up
  Pin pin;            // Pin

  static Scroll active() { return {ScrollTag::Active, 0, 0, {}}; }
  static Scroll top() { return {ScrollTag::Top, 0, 0, {}}; }
  static Scroll toRow(uint64_t row) { return {ScrollTag::Row, row, 0, {}}; }
  static Scroll deltaRow(int64_t rows) { return {ScrollTag::DeltaRow, 0, rows, {}}; }
  static Scroll deltaPrompt(int64_t prompts) { return {ScrollTag::DeltaPrompt, 0, prompts, {}}; }
  static Scroll toPin(Pin pin) { return {ScrollTag::Pin, 0, 0, pin}; }
};

}  // namespace tvt
