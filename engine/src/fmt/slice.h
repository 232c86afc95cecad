// Byte lists in log lines: "{ 1, 2, 3 }", and "{  }" when empty.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sys/log.h"

namespace tvt::fmt {

void formatSliceU8(log::Line& out, std::string_view bytes);
void formatSliceU8(log::Line& out, std::span<const uint8_t> bytes);
// Parameter lists in the same form: "{ 1, 2 }".
void formatSliceU16(log::Line& out, std::span<const uint16_t> values);

}  // namespace tvt::fmt
