// Number lists in log lines: "{ 1, 2 }", and "{  }" when empty.
#pragma once

#include <cstdint>
#include <span>

#include "sys/log.h"

namespace tvt::fmt {

void formatSliceU8(log::Line& out, std::span<const uint8_t> values);
void formatSliceU16(log::Line& out, std::span<const uint16_t> values);

}  // namespace tvt::fmt
