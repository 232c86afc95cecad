// Process-wide hook slots set by the host through tvt_sys_set. Plain globals:
// the host sets them before engine objects are used.
#pragma once

#include "tvt/sys.h"

namespace tvt::sys {

void* userdata();
TvtDecodePngFn decodePng();
TvtLogFn logFn();

}  // namespace tvt::sys
