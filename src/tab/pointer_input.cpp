/*
 * Turns mouse and wheel events into bytes for the program or into viewport scrolling. A wire event
 * becomes a MouseInput, and encode_mouse brings the engine's encoder up to date, fills in the
 * event and queues the report. handle_wheel uses the same path when the program tracks the mouse.
 * The caller keeps the MouseEncoderSync and the held-button state between events.
 */
#include "tab/pointer_input.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tab {

namespace {

// Bounds the reports or cursor keys that one wheel message can queue; a viewport scroll uses the
// full row count.
constexpr std::int32_t MAX_WHEEL_STEPS = 50;

// The DEC modes that choose which mouse events are reported, and how.
constexpr std::uint16_t MOUSE_MODES[] = {9, 1000, 1002, 1003, 1005, 1006, 1015, 1016};

// Multiplies in 64 bits and clamps: 65535 columns of 70000 pixels would be 4587450000, so the
// result is 4294967295 instead of a wrapped small number.
std::uint32_t saturating_mul(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t product = std::uint64_t{a} * b;
  return product > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(product);
}

// A failed read or a zero counts as one column or row.
std::uint16_t at_least_one(VtResult<std::uint16_t> value) {
  return value.ok() && value.value() != 0 ? value.value() : std::uint16_t{1};
}

// Bit i stands for MOUSE_MODES[i], so modes 1000 and 1006 together give 2 + 32 = 34. The eight
// entries fill the byte; a ninth would need a wider type here and in MouseEncoderSync. An
// unreadable mode counts as off.
std::uint8_t mouse_modes(TabEngine& engine) {
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < std::size(MOUSE_MODES); ++i) {
    if (engine.mode(MOUSE_MODES[i]).value_or(false)) bits |= static_cast<std::uint8_t>(1u << i);
  }
  return bits;
}

bool same_size(const MouseEncoderSize& a, const MouseEncoderSize& b) {
  return a.screen_width == b.screen_width && a.screen_height == b.screen_height && a.cell_width == b.cell_width &&
         a.cell_height == b.cell_height;
}

// Both fields of a new sync are empty, so the first call copies the modes and the size.
void sync_encoder(TabEngine& engine, MouseEncoderSync& sync, CellSize cell) {
  if (const std::uint8_t modes = mouse_modes(engine); sync.modes != modes) {
    engine.mouse_encoder_setopt_from_terminal();
    sync.modes = modes;
  }
  MouseEncoderSize size;
  size.screen_width = saturating_mul(at_least_one(engine.cols()), cell.width);
  size.screen_height = saturating_mul(at_least_one(engine.rows()), cell.height);
  size.cell_width = cell.width;
  size.cell_height = cell.height;
  if (!sync.size || !same_size(*sync.size, size)) {
    engine.mouse_encoder_set_size(size);
    sync.size = size;
  }
}

}  // namespace

// An action other than press or release becomes motion, and a button number outside 0 to 4 leaves
// the button empty.
MouseInput mouse_input(const wire::MouseEventWire& event) {
  MouseInput input;
  input.action = event.action == "press"     ? MouseAction::Press
                 : event.action == "release" ? MouseAction::Release
                                             : MouseAction::Motion;
  switch (event.button) {
    case 0: input.button = MouseButton::Left; break;
    case 1: input.button = MouseButton::Middle; break;
    case 2: input.button = MouseButton::Right; break;
    case 3: input.button = MouseButton::Four; break;
    case 4: input.button = MouseButton::Five; break;
    default: break;
  }
  // One bit per modifier: shift with alt gives 1 + 4 = 5.
  input.mods = static_cast<std::uint16_t>((event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) |
                                          (event.meta ? 8 : 0));
  return input;
}

bool button_held_after(bool held, const MouseInput& input) {
  switch (input.action) {
    case MouseAction::Release: return false;
    case MouseAction::Press:
      // Wheel steps are sent as presses with no release after them, so counting them would leave a
      // button held.
      if (input.button == MouseButton::Four || input.button == MouseButton::Five) return held;
      return true;
    case MouseAction::Motion: return held;
  }
  return held;
}

void encode_mouse(TabEngine& engine, MouseEncoderSync& sync, const WriterQueue& queue, const MouseInput& input,
                  std::uint16_t col, std::uint16_t row, bool button_held, CellSize cell) {
  sync_encoder(engine, sync, cell);
  engine.mouse_encoder_set_any_button_pressed(button_held);
  MouseEventFields fields;
  fields.action = input.action;
  fields.button = input.button;
  fields.mods = input.mods;
  // Column 3 with cells 10 pixels wide gives x = 35.
  fields.x = (static_cast<float>(col) + 0.5f) * static_cast<float>(cell.width);
  fields.y = (static_cast<float>(row) + 0.5f) * static_cast<float>(cell.height);
  engine.mouse_event_set(fields);
  Bytes report;
  // An empty report means there is nothing to send for this event, so nothing is queued.
  if (!engine.mouse_encoder_encode(report).ok() || report.empty()) return;
  queue_bytes(queue, std::move(report));
}

bool handle_wheel(TabEngine& engine, MouseEncoderSync& sync, const WriterQueue& queue, bool button_held,
                  std::int32_t rows, std::uint16_t col, std::uint16_t row, CellSize cell) {
  if (rows == 0) return false;
  // Widened to 64 bits first, because the absolute value of the smallest 32-bit number does not
  // fit in 32 bits. A message of -120 rows gives 50 steps.
  const std::int32_t count = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::llabs(static_cast<std::int64_t>(rows)), MAX_WHEEL_STEPS));
  const bool up = rows < 0;
  if (engine.mouse_tracking().value_or(false)) {
    const MouseInput press{MouseAction::Press, up ? MouseButton::Four : MouseButton::Five, 0};
    for (std::int32_t i = 0; i < count; ++i) encode_mouse(engine, sync, queue, press, col, row, button_held, cell);
    return false;
  }
  // A screen that cannot be read is treated as the primary one, so the wheel scrolls and sends no
  // keys.
  const auto screen = engine.active_screen();
  if (!screen.ok() || screen.value() == SCREEN_PRIMARY) {
    engine.scroll_viewport(ViewportScroll::by(rows));
    return true;
  }
  Bytes keys;
  // Each cursor key takes three bytes; -2 rows send ESC [ A twice.
  keys.reserve(static_cast<std::size_t>(count) * 3);
  for (std::int32_t i = 0; i < count; ++i) {
    keys.insert(keys.end(), {0x1B, '[', static_cast<std::uint8_t>(up ? 'A' : 'B')});
  }
  engine.scroll_viewport(ViewportScroll::bottom());
  queue_bytes(queue, std::move(keys));
  return false;
}

}  // namespace tab
