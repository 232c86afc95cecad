#pragma once

#include <cstdint>
#include <optional>

#include "wire/decode/mouse_event_wire.h"
#include "tab/tab_engine.h"
#include "tab/writer_queue.h"

namespace tab {

// The cell size in pixels as the last resize gave it (1 × 1 before any).
struct CellSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

// What the tab last copied into its mouse encoder. Copying the terminal's
// mouse modes or a size makes the encoder forget the last reported cell, so
// each is copied only when it changed; otherwise motion within one cell
// would be reported on every event.
struct MouseEncoderSync {
  std::optional<std::uint8_t> modes;  // one bit per mouse mode of the terminal
  std::optional<MouseEncoderSize> size;
};

struct MouseInput {
  MouseAction action = MouseAction::Motion;
  std::optional<MouseButton> button;
  std::uint16_t mods = 0;
};

MouseInput mouse_input(const wire::MouseEventWire& event);

// Whether a button counts as held after this event (wheel presses leave it).
bool button_held_after(bool held, const MouseInput& input);

// Encodes one mouse report under the program's current mouse modes and
// queues it. Positions are the middle of the cell, in pixels of the real
// cell size, so pixel-precise report formats are right too.
void encode_mouse(TabEngine& engine, MouseEncoderSync& sync, const WriterQueue& queue, const MouseInput& input,
                  std::uint16_t col, std::uint16_t row, bool button_held, CellSize cell);

// One wheel message: reports for a program that tracks the mouse, a
// viewport scroll on the primary screen, cursor keys on the alternate one.
// True when it scrolled the viewport.
bool handle_wheel(TabEngine& engine, MouseEncoderSync& sync, const WriterQueue& queue, bool button_held,
                  std::int32_t rows, std::uint16_t col, std::uint16_t row, CellSize cell);

}  // namespace tab
