#pragma once

// What a test can see of another of its threads: whether it has come to
// sleep in a blocking call.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "lib/tests/test_env.h"

namespace lib::testing {

// The calling thread's kernel id, for thread_comes_to_sleep.
inline pid_t current_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Whether the thread `tid` (0 until the thread has stored it) comes to
// sleep in a blocking call (state S in its /proc stat), as one does while
// it waits for a lock, a condition or a peer.
inline bool thread_comes_to_sleep(const std::atomic<pid_t>& tid) {
  return wait_until([&] {
    if (tid == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < line.size() && line[end_of_name + 2] == 'S';
  });
}

}  // namespace lib::testing
