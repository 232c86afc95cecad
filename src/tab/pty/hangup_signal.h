#pragma once

#include <memory>

#include "lib/result.h"
#include "tab/pty/unique_fd.h"

namespace tab::pty {

// A one-way alarm (an eventfd) that tells a pseudo-terminal's reader and
// writer, blocked in poll, that the tab is gone and they should stop.
class HangupSignal {
 public:
  static lib::Result<std::shared_ptr<HangupSignal>> create();

  void raise();
  int fd() const { return fd_.get(); }

 private:
  explicit HangupSignal(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace tab::pty
