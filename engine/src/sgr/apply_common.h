// The SGR forms programs send most (resets, bold, underline, inverse, the
// 8/16-colour codes, 38/48 with a palette index or RGB, all without colons)
// applied to a style in one pass over the parameters, without decoding each
// into an attribute first.
#pragma once

#include <cstdint>
#include <span>

#include "page/style.h"

namespace tvt::sgr {

// Applies params (';'-separated, no colons) to style as decoding them one by
// one would. False, with style untouched, when a parameter is not one of
// those forms: the caller decodes the sequence in full instead.
bool applyCommonParams(Style& style, std::span<const uint16_t> params);

}  // namespace tvt::sgr
