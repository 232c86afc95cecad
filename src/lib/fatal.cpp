#include "lib/fatal.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace lib {

void fatal(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  // The stack that led here, so a stop at start-up can be traced.
  void* frames[64];
  const int depth = backtrace(frames, 64);
  backtrace_symbols_fd(frames, depth, fileno(stderr));
  std::fflush(stderr);
  std::abort();
}

}  // namespace lib
