#pragma once

#include "tab/tab_engine.h"

namespace tab {

// The tab engine over the real terminal engine, through the binding: one
// terminal with its encoders, events and render snapshot per tab.
TabEngineFactory binding_tab_engine_factory();

}  // namespace tab
