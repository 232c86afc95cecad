#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "vt_error.h"

namespace lib {

// The backend's one error type. Commands send its display text to the page as
// their error reply, so the display texts are part of the page interface.
class AppError {
 public:
  struct UnknownTab {
    std::uint64_t tab_id;
  };
  struct WindowUnavailable {
    std::string label;
  };
  // An operating-system I/O failure. `context` names what was being done
  // ("write /path/config.toml"); it is left out of the text when empty.
  struct Io {
    std::error_code code;
    std::string context;
  };
  struct Pty {
    std::string message;
  };
  struct Engine {
    vt::VtError error;
  };
  struct Config {
    std::string message;
  };
  struct Crypto {
    std::string message;
  };
  struct Ssh {
    std::string message;
  };
  // Every message without a variant of its own; shown as is.
  struct Other {
    std::string message;
  };

  using Variant =
      std::variant<UnknownTab, WindowUnavailable, Io, Pty, Engine, Config, Crypto, Ssh, Other>;

  // True for the payload types above, so that nothing else (a JSON value
  // with its implicit conversions, say) turns into an AppError by accident.
  template <class V>
  static constexpr bool is_payload = []<class... A>(std::variant<A...>*) {
    return (std::is_same_v<std::remove_cvref_t<V>, A> || ...);
  }(static_cast<Variant*>(nullptr));

  template <class V>
    requires is_payload<V>
  AppError(V&& value) : value_(std::forward<V>(value)) {}

  // Io from the current errno, for failures of POSIX calls.
  static AppError last_os_error(std::string context);

  const Variant& value() const { return value_; }

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value_);
  }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

 private:
  Variant value_;
};

// The I/O error's text without the "io error: " prefix: context, then the
// system's message.
std::string io_message(const AppError::Io& io);

// The display text the page receives, e.g. "tab 12 not found".
std::string to_string(const AppError& error);

// Diagnostic form for logs: variant name and payload, e.g. UnknownTab(5) or
// Other("text").
std::string debug_string(const AppError& error);

std::ostream& operator<<(std::ostream& out, const AppError& error);

}  // namespace lib
