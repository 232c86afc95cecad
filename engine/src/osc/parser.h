// The OSC parser: reads the OSC number byte by byte, captures the payload
// after the first ";" and, at the end of the string, builds one Command.
//
// Per string: reset(), next() for every content byte, end() once. The command
// end() returns, and every string in it, lives until the next reset().
#pragma once

#include <cstdint>
#include <optional>

#include "osc/capture.h"
#include "osc/command.h"
#include "osc/state.h"
#include "sys/allocator.h"
#include "tvt/allocator.h"

namespace tvt::osc {

class Parser {
 public:
  // Without an allocator the parser still works, but the large-payload
  // numbers (52, 66, 5522) are limited to the fixed capture and the colour
  // lists cannot grow past what fits inline.
  explicit Parser(const TvtAllocator* allocator = nullptr);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void next(uint8_t byte);
  // terminator: the byte that ended the string (BEL 0x07 or the ESC of ST).
  // Null when the string yields no command.
  Command* end(std::optional<uint8_t> terminator);
  void reset();

  State state() const { return state_; }
  bool capturing() const { return capturing_; }
  const Command& command() const { return command_; }
  const Allocator* allocator() const { return has_allocator_ ? &allocator_ : nullptr; }

 private:
  void startCapture(bool growable);
  // Frees the lists the current command owns and forgets it.
  void clearCommand();

  Allocator allocator_;
  bool has_allocator_;
  bool capturing_ = false;
  State state_ = State::start;
  Command command_;
  Capture capture_;
};

}  // namespace tvt::osc
