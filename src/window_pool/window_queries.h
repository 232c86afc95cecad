#pragma once

#include <vector>

#include "window_pool/window_frame.h"

namespace window_pool {

// What the window system answers about every window it shows, for the drag
// queries. Main thread only.
class WindowQueries {
 public:
  virtual ~WindowQueries() = default;
  virtual std::vector<WindowFrame> frames() = 0;
};

}  // namespace window_pool
