// Helpers for image storage tests: images with owned pixel bytes stamped by
// a stepping clock, and placements pinned into a page list.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "kitty/image_storage.h"
#include "page/page_list.h"

namespace tvt::testing {

// Each reading is one second later than the previous one; hold() repeats
// the current time.
struct SteppingClock {
  kitty::TransmitTime time{100, 0};
  bool step = true;

  static kitty::TransmitTime read(void* ctx) {
    auto* self = static_cast<SteppingClock*>(ctx);
    const kitty::TransmitTime now = self->time;
    if (self->step) ++self->time.seconds;
    return now;
  }
  kitty::Clock clock() { return {&read, this}; }
};

inline kitty::Image makeImage(const Allocator& allocator, const kitty::Clock& clock, uint32_t id, uint32_t width,
                              uint32_t height, uint32_t number = 0) {
  kitty::Image image;
  image.id = id;
  image.number = number;
  image.width = width;
  image.height = height;
  image.format = kitty::ImageFormat::Rgba;
  image.data_len = size_t{width} * height * 4;
  image.data = static_cast<uint8_t*>(allocator.alloc(image.data_len, 0));
  std::memset(image.data, 0x7f, image.data_len);
  image.transmit_time = clock.read();
  return image;
}

// A placement at active (x, y), or virtual when at is none.
inline kitty::Placement* place(kitty::ImageStorage& storage, PageList& pages, kitty::PlacementKey key,
                               std::optional<Point> at, int32_t z = 0) {
  kitty::Placement placement;
  placement.z = z;
  if (at) {
    const auto pin = pages.pin(*at);
    EXPECT_TRUE(pin.has_value());
    auto tracked = pages.trackPin(*pin);
    EXPECT_TRUE(tracked.has_value());
    placement.pin = tracked.value();
  }
  auto slot = storage.placements().put(key, placement);
  EXPECT_TRUE(slot.has_value());
  return slot.value();
}

}  // namespace tvt::testing
