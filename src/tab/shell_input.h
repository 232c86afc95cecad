#pragma once

#include <cstdint>
#include <variant>

#include "tab/writer_queue.h"

namespace tab {

// What an SSH tab sends its shell task: input bytes, a window change, or
// the request to close the shell channel and end the task.
namespace shell_input {
struct Data {
  Bytes bytes;
};
struct Resize {
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
};
struct Close {};
}  // namespace shell_input

using ShellInput = std::variant<shell_input::Data, shell_input::Resize, shell_input::Close>;

inline constexpr std::size_t SHELL_INPUT_CAPACITY = 128;

}  // namespace tab
