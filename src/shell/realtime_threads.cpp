/*
 * Reads the calling thread's capability sets, clears one effective bit and writes the sets back,
 * with raw system calls that report failure through errno.
 */
#include "shell/realtime_threads.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace shell {
namespace {

// Each set is split into 32-bit words: CAP_SYS_NICE is 23, so word 0, bit 23.
constexpr unsigned kWord = CAP_SYS_NICE / 32;
constexpr __u32 kBit = 1u << (CAP_SYS_NICE % 32);

}  // namespace

lib::Result<void> keep_threads_off_realtime() {
  // Pid 0 names the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) {
    return lib::AppError::Other{std::string("read this thread's capabilities: ") + std::strerror(errno)};
  }
  if ((data[kWord].effective & kBit) == 0) return {};
  data[kWord].effective &= ~kBit;
  if (syscall(SYS_capset, &header, data) != 0) {
    return lib::AppError::Other{std::string("take CAP_SYS_NICE out of effect: ") + std::strerror(errno)};
  }
  return {};
}

}  // namespace shell
