#pragma once

#include <sys/types.h>

namespace process {

// Waits for a started child on a thread of its own, so a program we do not
// wait for (the desktop opener) never lingers as a zombie.
void reap_in_background(pid_t pid);

}  // namespace process
