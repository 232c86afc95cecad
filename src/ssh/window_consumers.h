#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ssh {

class PooledConnection;

// One pool user that a window acquired (a file panel's SFTP consumer).
struct WindowConsumer {
  std::uint64_t id = 0;
  std::shared_ptr<PooledConnection> conn;
};

// Where the consumers of every window are kept. When a window is destroyed
// the pool takes that window's consumers out and releases each one.
class WindowConsumers {
 public:
  virtual ~WindowConsumers() = default;
  // Removes every consumer acquired from `label` (dropping the rest of each
  // record at once) and answers them; none for a window without consumers.
  virtual std::vector<WindowConsumer> take_window(const std::string& label) = 0;
};

}  // namespace ssh
