// The C form of a cell style.
#pragma once

#include "page/style.h"
#include "tvt/types.h"

namespace tvt::render {

// Colours keep their kind (none, palette index, RGB); flag bits 0 to 7 become
// the eight bools and bits 8 to 10 the underline. size is set to the
// record's own size.
TvtStyle toTvtStyle(const Style& style);

}  // namespace tvt::render
