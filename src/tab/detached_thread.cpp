/*
 * Runs a body on a named thread that nobody joins, and turns a failed start into an error value.
 */
#include "tab/detached_thread.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace tab {

lib::Result<void> start_detached_thread(const std::string& name, std::function<void()> body, const std::string& what) {
  try {
    // The thread owns its copies of name and body, since the caller's arguments may be gone before
    // it runs.
    std::thread thread([name, body = std::move(body)] {
      // The kernel keeps 15 characters of a thread name.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      body();
    });
    thread.detach();
  } catch (const std::system_error& error) {
    return lib::AppError::Other{what + ": " + error.what()};
  }
  return {};
}

std::string tab_thread_name(std::uint64_t id, const char* role) {
  return "tab-" + std::to_string(id) + "-" + role;
}

}  // namespace tab
