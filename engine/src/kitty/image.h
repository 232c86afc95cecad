// A stored kitty graphics image: decoded pixels and what eviction and
// display need to know about it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kitty/clock.h"

namespace tvt::kitty {

enum class ImageFormat : uint32_t { Rgb = 0, Rgba = 1, Png = 2, GrayAlpha = 3, Gray = 4 };
enum class Compression : uint32_t { None = 0, ZlibDeflate = 1 };

struct Image {
  // Pixel bytes, owned by the storage once the image is added; allocated
  // with alignment 1 through the terminal's allocator.
  uint8_t* data = nullptr;
  size_t data_len = 0;
  TransmitTime transmit_time;
  uint32_t id = 0;
  uint32_t number = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  ImageFormat format = ImageFormat::Rgba;
  Compression compression = Compression::None;
  bool implicit_id = false;
};

}  // namespace tvt::kitty
