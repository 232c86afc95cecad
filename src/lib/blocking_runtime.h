#pragma once

#include <glib.h>

namespace lib {

// A private main context made the calling thread's default for as long as
// the object lives, so that a synchronous D-Bus exchange (the keyring's)
// runs its callbacks on this thread alone and never on the GTK main loop's
// context, even when called from the main thread at start-up. Dropped, it
// gives the thread back its earlier default.
class BlockingRuntime {
 public:
  BlockingRuntime();
  ~BlockingRuntime();
  BlockingRuntime(const BlockingRuntime&) = delete;
  BlockingRuntime& operator=(const BlockingRuntime&) = delete;

 private:
  GMainContext* context_;
};

// Not to be called on a thread that drives asynchronous tasks: the
// exchange it serves holds the thread until it is over.
inline BlockingRuntime build_blocking_runtime() { return {}; }

}  // namespace lib
