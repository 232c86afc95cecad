/*
 * Runs a blocking waitpid on a detached thread and retries when a signal interrupts it.
 */
#include "process/background_reaper.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace process {

void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace process
