/*
 * Renders an AppError as text in two forms, display and diagnostic. Both visit the variant with
 * one lambda per payload type, so a new payload type does not compile until to_string and
 * debug_string each handle it. Code that fails in a POSIX call builds its error through
 * last_os_error, and io_message then words it for display.
 */
#include "lib/app_error.h"

#include <cerrno>

#include "lib/debug_quote.h"

namespace lib {
namespace {

// Inherits the call operators of several lambdas, so that std::visit picks one by overload
// resolution on the payload type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} deduce its base classes from the lambdas, whose types cannot be written
// out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// ENOENT with the context "read /a" gives "read /a: No such file or directory"; with an empty
// context the system text stands alone, without a leading colon.
std::string io_message(const AppError::Io& io) {
  std::string message = io.code.message();
  return io.context.empty() ? message : io.context + ": " + message;
}

// Reads errno at the moment of the call, so nothing that may change it, such as close, should run
// between the failure and this.
AppError AppError::last_os_error(std::string context) {
  return Io{std::error_code(errno, std::system_category()), std::move(context)};
}

std::string to_string(const AppError& error) {
  return std::visit(
      Overloaded{
          [](const AppError::UnknownTab& e) { return "tab " + std::to_string(e.tab_id) + " not found"; },
          [](const AppError::WindowUnavailable& e) { return "window " + e.label + " is not available"; },
          [](const AppError::Io& e) { return "io error: " + io_message(e); },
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
          [](const AppError::WindowUnavailable& e) { return "WindowUnavailable(" + debug_quote(e.label) + ")"; },
          [](const AppError::Io& e) {
            // Prints the context even when it is empty, and adds the numeric code, which
            // io_message leaves out.
            return "Io(Os { code: " + std::to_string(e.code.value()) +
                   ", message: " + debug_quote(e.code.message()) + ", context: " + debug_quote(e.context) + " })";
          },
          [](const AppError::Pty& e) { return "Pty(" + debug_quote(e.message) + ")"; },
          [](const AppError::Engine& e) { return "Engine(" + vt::debug_string(e.error) + ")"; },
          [](const AppError::Config& e) { return "Config(" + debug_quote(e.message) + ")"; },
          [](const AppError::Crypto& e) { return "Crypto(" + debug_quote(e.message) + ")"; },
          [](const AppError::Ssh& e) { return "Ssh(" + debug_quote(e.message) + ")"; },
          [](const AppError::Other& e) { return "Other(" + debug_quote(e.message) + ")"; },
      },
      error.value());
}

std::ostream& operator<<(std::ostream& out, const AppError& error) { return out << to_string(error); }

}  // namespace lib
