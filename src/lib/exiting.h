#pragma once

#include <atomic>
#include <memory>

namespace lib {

// Raised when the process is going down, so that nothing new is prepared
// (reserve windows, replacement windows, frames). Shared, because every tab
// holds a reference to it. Written with sequentially consistent stores,
// read without a lock.
extern const std::shared_ptr<std::atomic<bool>> EXITING;

}  // namespace lib
