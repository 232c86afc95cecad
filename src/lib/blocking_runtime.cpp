#include "lib/blocking_runtime.h"

namespace lib {

BlockingRuntime::BlockingRuntime() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }

BlockingRuntime::~BlockingRuntime() {
  // Sources the exchange left behind are dispatched before the context goes.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

}  // namespace lib
