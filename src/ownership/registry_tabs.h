#pragma once

#include <memory>

#include "ownership/ownership_store.h"

namespace ownership {

// The registry's own critical section as the ownership moves use it.
WithLockedTabs registry_tabs(std::shared_ptr<tab::TabRegistry> registry);

}  // namespace ownership
