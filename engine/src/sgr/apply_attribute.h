// Applies one SGR attribute to a style (the cursor's, from which printed cells
// take theirs). Registering the changed style with a page is the caller's job.
#pragma once

#include "page/style.h"
#include "sgr/attribute.h"

namespace tvt::sgr {

// Unknown attributes leave the style alone. Palette colours stay indices.
void applyAttribute(Style& style, const Attribute& attribute);

}  // namespace tvt::sgr
