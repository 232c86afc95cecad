// A page style as the C record TvtStyle.
#pragma once

#include "page/style.h"
#include "tvt/types.h"

namespace tvt::capi {

// Written whole, size included.
TvtStyle toCStyle(const Style& style);

}  // namespace tvt::capi
