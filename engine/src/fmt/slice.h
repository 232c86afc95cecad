// Byte lists in log lines: "{ 1, 2, 3 }", and "{  }" when empty.
#pragma once

#include <string_view>

#include "sys/log.h"

namespace tvt::fmt {

void formatSliceU8(log::Line& out, std::string_view bytes);

}  // namespace tvt::fmt
