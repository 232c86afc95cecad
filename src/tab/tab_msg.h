/*
 * Defines the messages a tab's main thread accepts, as plain structs gathered in one variant that
 * is sent through the tab's channel. TabRegistry builds them on the calling side and
 * TabLoop::handle picks the branch by type. Only CopySelection and ForegroundProcess carry a
 * Sender, through which the tab answers; the others get no reply.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "wire/replies/foreground_process.h"
#include "wire/decode/key_event_wire.h"
#include "wire/decode/mouse_event_wire.h"
#include "wire/decode/scroll_kind_wire.h"
#include "tab/channel.h"
#include "tab/writer_queue.h"

namespace tab {

// What a command asks of a tab's main thread; the variant order is the
// message number.
namespace msg {
struct Input {
  Bytes bytes;
};
struct Key {
  wire::KeyEventWire event;
};
struct Paste {
  Bytes bytes;
};
// Carries cell sizes rather than totals; TabLoop::resize multiplies them by the counts.
struct Resize {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::uint32_t cell_width_px = 0;
  std::uint32_t cell_height_px = 0;
};
struct Scroll {
  wire::ScrollKindWire kind;
};
struct WheelScroll {
  std::int32_t rows = 0;  // negative scrolls up
  std::uint16_t col = 0;
  std::uint16_t row = 0;
};
struct Mouse {
  wire::MouseEventWire event;
};
struct CopySelection {
  std::uint16_t start_col = 0;
  std::uint32_t start_row = 0;
  std::uint16_t end_col = 0;
  std::uint32_t end_row = 0;
  Sender<std::string> reply;
};
struct Redraw {};
struct WindowFocus {
  bool focused = false;
};
struct ForegroundProcess {
  Sender<std::optional<wire::ForegroundProcess>> reply;
};
// Must repeat the generation of the frame being acknowledged.
struct AckRender {
  std::uint64_t generation = 0;
};
struct Close {};
}  // namespace msg

using TabMsg = std::variant<msg::Input, msg::Key, msg::Paste, msg::Resize, msg::Scroll, msg::WheelScroll, msg::Mouse,
                            msg::CopySelection, msg::Redraw, msg::WindowFocus, msg::ForegroundProcess,
                            msg::AckRender, msg::Close>;

}  // namespace tab
