/*
 * Steers the bytes of one APC string, which may arrive over several feed calls, into a graphics
 * command parser. start opens a string, feed picks the protocol and passes bytes on, and end
 * returns the command. The parser exists only while the state is Kitty.
 */
#include "kitty/apc_handler.h"

#include "sys/log.h"

namespace tvt::apc {

void Handler::start() {
  parser_.reset();
  state_ = State::Identify;
}

void Handler::failParse(kitty::ParseError error) {
  log::warn("terminal_apc", "kitty graphics protocol error: ", "error.", kitty::parseErrorName(error));
  parser_.reset();
  state_ = State::Ignore;
}

void Handler::feed(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    switch (state_) {
      // The rest of the string is dropped until start or end changes the state.
      case State::Ignore: return;
      case State::Inactive:
      case State::Identify:
        if (byte == 'G') {
          // The 'G' only selects the protocol and is not passed to the parser.
          parser_.emplace(allocator_, max_bytes.value_or(kitty::CommandParser::kDefaultMaxBytes));
          state_ = State::Kitty;
        } else {
          state_ = State::Ignore;
          return;
        }
        break;
      case State::Kitty: {
        auto ok = parser_->feed(byte);
        if (!ok) {
          failParse(ok.error());
          return;
        }
        break;
      }
    }
  }
}

std::optional<kitty::Command> Handler::end() {
  if (state_ != State::Kitty) {
    parser_.reset();
    state_ = State::Inactive;
    return std::nullopt;
  }
  auto command = parser_->complete();
  // command already holds the result, so the parser can go before the outcome is examined.
  parser_.reset();
  state_ = State::Inactive;
  if (!command) {
    log::warn("terminal_apc", "kitty graphics protocol error: ", "error.",
              kitty::parseErrorName(command.error()));
    return std::nullopt;
  }
  return *command;
}

}  // namespace tvt::apc
