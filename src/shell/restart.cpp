#include "shell/restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace shell {

void restart_process(char** argv) {
  // Every descriptor GLib opened is close-on-exec, so the bus name and the
  // windows are gone when the new image asks for them.
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "[shell] restart failed: %s\n", std::strerror(errno));
}

}  // namespace shell
