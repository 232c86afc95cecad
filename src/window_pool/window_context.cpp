/*
 * Writes one line to stderr for a failed window operation and nothing for a successful one, so
 * callers can pass results straight through and carry on.
 */
#include "window_pool/window_context.h"

#include <cstdio>

namespace window_pool {

void log_window_failure(const std::string& label, const char* operation, const lib::Result<void>& result) {
  if (result.ok()) return;
  std::fprintf(stderr, "[window %s] %s failed: %s\n", label.c_str(), operation, lib::to_string(result.error()).c_str());
}

}  // namespace window_pool
