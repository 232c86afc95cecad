#pragma once

#include <memory>

#include "ownership/ownership_store.h"
#include "ownership/attach_tabs.h"
#include "window_pool/window_context.h"
#include "window_pool/window_queries.h"

namespace commands {

// Everything the window commands work with; they run on the main thread,
// where the window system may be touched.
struct WindowServices {
  window_pool::WindowContext context;
  window_pool::WindowQueries* queries = nullptr;
  ownership::EmitTo emit_to;
};

}  // namespace commands
