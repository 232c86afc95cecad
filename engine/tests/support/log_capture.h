// Installs a log callback for the lifetime of the object and records every
// piece the engine hands it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvt::testing {

struct LogPiece {
  uint32_t level;
  std::string scope;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogPiece>& pieces() const { return pieces_; }
  // The text of every piece so far, joined in order.
  std::string joined() const;
  void clear() { pieces_.clear(); }

 private:
  std::vector<LogPiece> pieces_;
};

}  // namespace tvt::testing
