// Engine log sites. A site formats nothing when no callback is installed;
// otherwise the message reaches the callback in pieces of at most 2048 bytes.
//
//   tvt::log::warn("stream", "unknown CSI action=", byte);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "sys/hooks.h"

namespace tvt::log {

enum class Level : uint32_t { Error = 0, Warning = 1, Info = 2, Debug = 3 };

inline bool enabled() { return sys::logFn() != nullptr; }

// Builds one message and hands it to the callback piece by piece.
class Line {
 public:
  static constexpr size_t kPieceSize = 2048;

  Line(Level level, std::string_view scope) : level_(level), scope_(scope) {}
  ~Line() { flush(); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  void append(std::string_view text);
  void append(char c) { append(std::string_view(&c, 1)); }
  void appendUnsigned(uint64_t value);
  void appendSigned(int64_t value);
  void appendHex(uint64_t value);

  template <typename T>
  Line& operator<<(const T& value) {
    if constexpr (std::is_same_v<T, char>) {
      append(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      append(value ? std::string_view("true") : std::string_view("false"));
    } else if constexpr (std::is_enum_v<T>) {
      appendSigned(static_cast<int64_t>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      appendSigned(value);
    } else if constexpr (std::is_integral_v<T>) {
      appendUnsigned(value);
    } else {
      append(std::string_view(value));
    }
    return *this;
  }

 private:
  void flush();

  Level level_;
  std::string_view scope_;
  size_t fill_ = 0;
  char buf_[kPieceSize];
};

template <typename... Parts>
void write(Level level, std::string_view scope, const Parts&... parts) {
  if (!enabled()) return;
  Line line(level, scope);
  (line << ... << parts);
}

template <typename... Parts>
void err(std::string_view scope, const Parts&... parts) {
  write(Level::Error, scope, parts...);
}
template <typename... Parts>
void warn(std::string_view scope, const Parts&... parts) {
  write(Level::Warning, scope, parts...);
}
template <typename... Parts>
void info(std::string_view scope, const Parts&... parts) {
  write(Level::Info, scope, parts...);
}

}  // namespace tvt::log
