// Runs one encoder into a large caller buffer and returns what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "formatter/sink.h"

namespace tvt::testing {

template <typename Encode>
std::string encode(Encode&& encoder) {
  std::array<uint8_t, 1 << 14> buffer{};
  BufferSink sink(buffer.data(), buffer.size());
  const auto written = encoder(sink);
  EXPECT_TRUE(written.has_value());
  return std::string(reinterpret_cast<const char*>(buffer.data()), sink.length());
}

}  // namespace tvt::testing
