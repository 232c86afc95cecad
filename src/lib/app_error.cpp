#include "lib/app_error.h"

#include <cerrno>
#include <cstdio>

namespace lib {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string io_text(const AppError::Io& io) {
  std::string message = io.code.message();
  return io.context.empty() ? message : io.context + ": " + message;
}

// Quoted with the usual escapes, so control characters stay visible in logs.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

AppError AppError::last_os_error(std::string context) {
  return Io{std::error_code(errno, std::system_category()), std::move(context)};
}

std::string to_string(const AppError& error) {
  return std::visit(
      Overloaded{
          [](const AppError::UnknownTab& e) { return "tab " + std::to_string(e.tab_id) + " not found"; },
          [](const AppError::WindowUnavailable& e) { return "window " + e.label + " is not available"; },
          [](const AppError::Io& e) { return "io error: " + io_text(e); },
          [](const AppError::Pty& e) { return "pty error: " + e.message; },
          [](const AppError::Engine& e) { return "engine error: " + vt::debug_string(e.error); },
          [](const AppError::Config& e) { return "config error: " + e.message; },
          [](const AppError::Crypto& e) { return "crypto error: " + e.message; },
          [](const AppError::Ssh& e) { return "ssh error: " + e.message; },
          [](const AppError::Other& e) { return e.message; },
      },
      error.value());
}

std::string debug_string(const AppError& error) {
  return std::visit(
      Overloaded{
          [](const AppError::UnknownTab& e) { return "UnknownTab(" + std::to_string(e.tab_id) + ")"; },
          [](const AppError::WindowUnavailable& e) { return "WindowUnavailable(" + quoted(e.label) + ")"; },
          [](const AppError::Io& e) {
            return "Io(Os { code: " + std::to_string(e.code.value()) +
                   ", message: " + quoted(e.code.message()) + ", context: " + quoted(e.context) + " })";
          },
          [](const AppError::Pty& e) { return "Pty(" + quoted(e.message) + ")"; },
          [](const AppError::Engine& e) { return "Engine(" + vt::debug_string(e.error) + ")"; },
          [](const AppError::Config& e) { return "Config(" + quoted(e.message) + ")"; },
          [](const AppError::Crypto& e) { return "Crypto(" + quoted(e.message) + ")"; },
          [](const AppError::Ssh& e) { return "Ssh(" + quoted(e.message) + ")"; },
          [](const AppError::Other& e) { return "Other(" + quoted(e.message) + ")"; },
      },
      error.value());
}

std::ostream& operator<<(std::ostream& out, const AppError& error) { return out << to_string(error); }

}  // namespace lib
