// Grid references crossing the C interface. A reference handed back by the
// host is only a node address and a position: before the engine reads
// through it, the node must still be one of the active screen's pages and
// the position must lie inside that page, or a reference kept across
// scrollback pruning would read released memory.
#pragma once

#include <optional>

#include "page/pin.h"
#include "terminal/terminal.h"
#include "tvt/types.h"

namespace tvt::capi {

// The pin a reference names on the terminal's active screen; none when the
// reference is null or stale.
std::optional<Pin> resolveGridRef(const Terminal& terminal, const TvtGridRef* ref);

// The reference of a pin, written whole with the engine's record size.
TvtGridRef gridRefOf(const Pin& pin);

}  // namespace tvt::capi
