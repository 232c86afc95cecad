#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace osc_notify {

struct OscNotification {
  std::optional<std::string> title;
  std::optional<std::string> body;
  friend bool operator==(const OscNotification&, const OscNotification&) = default;
};

enum class OscTerminator { Bel, St };

struct ColorQuery {
  enum class Kind { Foreground, Background };  // OSC 10, OSC 11
  Kind kind = Kind::Foreground;
  OscTerminator terminator = OscTerminator::Bel;
  friend bool operator==(const ColorQuery&, const ColorQuery&) = default;
};

struct OscScanResult {
  std::vector<OscNotification> notifications;
  std::vector<ColorQuery> color_queries;
  std::optional<std::string> cwd;  // the chunk's last working-directory report
};

// Watches a tab's output for the few OSC commands the application answers
// itself: notifications (OSC 9, OSC 777), colour queries (OSC 10/11 "?")
// and working-directory reports (OSC 7, OSC 9;9). State carries across
// chunks, so a sequence may be split anywhere.
class OscScanner {
 public:
  // `host_name` is this machine's name: OSC 7 reports naming another host
  // describe a directory elsewhere and are ignored.
  explicit OscScanner(std::string host_name);

  OscScanResult feed(std::span<const std::uint8_t> chunk);

  static constexpr std::size_t MAX_BODY = 4096;

 private:
  void dispatch(OscScanResult& result, OscTerminator terminator);
  void working_directory(OscScanResult& result, const std::string& rest) const;

  std::string host_name_;
  int state_ = 0;  // 0 ground, 1 after ESC, 2 inside a body, 3 ESC inside a body
  std::string body_;
};

// This machine's host name, or empty when it cannot be read.
std::string local_host_name();

}  // namespace osc_notify
