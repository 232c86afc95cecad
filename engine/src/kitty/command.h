// A parsed kitty graphics command: its action, the action's keys with their
// defaults, the quiet level and the decoded payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kitty/image.h"
#include "kitty/image_delete.h"

namespace tvt::kitty {

enum class Action : uint8_t {
  Query = 0,
  Transmit = 1,
  TransmitAndDisplay = 2,
  Display = 3,
  Delete = 4,
  AnimationFrame = 5,
  AnimationControl = 6,
  AnimationCompose = 7,
};

enum class Medium : uint8_t { Direct = 0, File = 1, TemporaryFile = 2, SharedMemory = 3 };

struct Transmission {
  ImageFormat format = ImageFormat::Rgba;
  Medium medium = Medium::Direct;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
  uint32_t image_id = 0;
  uint32_t image_number = 0;
  uint32_t placement_id = 0;
  Compression compression = Compression::None;
  bool more_chunks = false;
};

enum class CursorMovement : uint8_t { After = 0, None = 1 };

struct Display {
  uint32_t image_id = 0;
  uint32_t image_number = 0;
  uint32_t placement_id = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x_offset = 0;
  uint32_t y_offset = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t parent_id = 0;
  uint32_t parent_placement_id = 0;
  int32_t horizontal_offset = 0;
  int32_t vertical_offset = 0;
  int32_t z = 0;
  CursorMovement cursor_movement = CursorMovement::After;
  bool virtual_placement = false;
};

// Which records are meaningful follows the action: query and transmit carry
// a transmission, transmit_and_display both, display a display record,
// delete a delete record; the animation actions carry nothing.
struct Command {
  Action action = Action::Transmit;
  Transmission transmission;
  Display display;
  DeleteCommand del;
  uint8_t quiet = 0;  // 0 all responses, 1 errors only, 2 none
  // Decoded payload, allocated with alignment 1 on the parser's allocator.
  uint8_t* data = nullptr;
  size_t data_len = 0;
  size_t data_capacity = 0;

  std::string_view payload() const {
    return {reinterpret_cast<const char*>(data), data_len};
  }
};

}  // namespace tvt::kitty
