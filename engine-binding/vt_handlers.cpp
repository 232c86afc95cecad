/*
 * Carries engine callbacks to the host's closures. Each function gets the VtHandlers box back from
 * the user data, picks its slot through a member pointer and calls the closure with a view made
 * for that call. They are noexcept, so an exception thrown by a closure ends the process instead
 * of passing through the engine's frames.
 */
#include "vt_handlers.h"

#include <cstdio>
#include <cstdlib>

#include "vt_terminal.h"

namespace vt::trampoline {

namespace {

[[noreturn]] void fatal(const char* text) noexcept {
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

// The closure in `slot` of the user-data box; the process stops on a null
// terminal or an empty slot.
template <class Slot>
const Slot& closure(TvtTerminal* terminal, void* userdata, Slot VtHandlers::*slot) noexcept {
  if (!terminal) fatal("received null terminal ptr in callback - this is a bug!");
  const VtHandlers* handlers = static_cast<const VtHandlers*>(userdata);
  if (!handlers || !(handlers->*slot)) fatal("no handler set but callback is still called - this is a bug!");
  return handlers->*slot;
}

}  // namespace

void write_pty(TvtTerminal* terminal, void* userdata, const std::uint8_t* bytes, std::uint64_t len) noexcept {
  const auto& fn = closure(terminal, userdata, &VtHandlers::write_pty);
  // Null bytes give an empty span whatever len says.
  fn(VtTerminalView(terminal), std::span<const std::uint8_t>(bytes, bytes ? len : 0));
}

void bell(TvtTerminal* terminal, void* userdata) noexcept {
  closure(terminal, userdata, &VtHandlers::bell)(VtTerminalView(terminal));
}

bool color_scheme(TvtTerminal* terminal, void* userdata, std::uint32_t* out) noexcept {
  const std::optional<std::int32_t> scheme = closure(terminal, userdata, &VtHandlers::color_scheme)(VtTerminalView(terminal));
  // False tells the engine there is no answer, and *out is left untouched.
  if (!scheme || !out) return false;
  *out = static_cast<std::uint32_t>(*scheme);
  return true;
}

}  // namespace vt::trampoline
