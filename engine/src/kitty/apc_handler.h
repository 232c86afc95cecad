// Recognises graphics commands among APC strings: the first string byte
// selects the protocol ("G"), the rest goes to the command parser. Parse
// failures are logged and drop the command without an answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kitty/command.h"
#include "kitty/command_parser.h"
#include "sys/allocator.h"

namespace tvt::apc {

class Handler {
 public:
  enum class State : uint8_t { Inactive = 0, Ignore = 1, Identify = 2, Kitty = 3 };

  explicit Handler(const Allocator& allocator) : allocator_(allocator) {}

  // Payload limit; unset means the parser's default.
  std::optional<uint64_t> max_bytes;

  void start();
  void feed(std::span<const uint8_t> bytes);
  // The string ended: the parsed command, or nothing when the string was no
  // graphics command or failed to parse. The handler is inactive afterwards;
  // the caller executes the command and frees its payload.
  std::optional<kitty::Command> end();

  State state() const { return state_; }
  // The allocator a finished command's payload is freed with.
  const Allocator& allocator() const { return allocator_; }

 private:
  void failParse(kitty::ParseError error);

  Allocator allocator_;
  State state_ = State::Inactive;
  std::optional<kitty::CommandParser> parser_;
};

}  // namespace tvt::apc
