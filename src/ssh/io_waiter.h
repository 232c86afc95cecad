#pragma once

#include <optional>

#include "ssh/clock.h"

namespace ssh {

// How a step of a connect attempt waits inside its connection's actor: for
// a socket, for the actor's wake-up (an answer, a command) or a deadline on
// the connection's clock. The actor serves its commands while it waits.
class IoWaiter {
 public:
  enum class Outcome {
    Ready,      // the socket is ready
    Woken,      // something else happened; look again
    TimedOut,   // the deadline passed
    Cancelled,  // the connection is closing: give up
  };
  virtual ~IoWaiter() = default;
  virtual TimePoint now() const = 0;
  // `fd` -1 waits for the wake-up or the deadline only.
  virtual Outcome wait(int fd, short events, std::optional<TimePoint> deadline) = 0;
};

}  // namespace ssh
