// Reads the control data and payload of one graphics command byte by byte
// and builds the command when the string ends.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kitty/command.h"
#include "page/expected.h"
#include "sys/allocator.h"

namespace tvt::kitty {

enum class ParseError : uint8_t { InvalidCharacter, Overflow, InvalidFormat, OutOfMemory, InvalidData };

std::string_view parseErrorName(ParseError error);

class CommandParser {
 public:
  static constexpr uint64_t kDefaultMaxBytes = 68'157'440;

  CommandParser(const Allocator& allocator, uint64_t max_bytes);
  ~CommandParser();
  CommandParser(const CommandParser&) = delete;
  CommandParser& operator=(const CommandParser&) = delete;

  Expected<void, ParseError> feed(uint8_t byte);
  // Ends the command. On success the payload buffer moves into the command
  // (free it with freeCommandData).
  Expected<Command, ParseError> complete();

 private:
  enum class State : uint8_t { ControlKey, ControlKeyIgnore, ControlValue, ControlValueIgnore, Data };
  static constexpr size_t kTempSize = 11;

  Expected<void, ParseError> feedControlKey(uint8_t byte);
  Expected<void, ParseError> feedControlValue(uint8_t byte);
  Expected<void, ParseError> appendData(uint8_t byte);
  Expected<void, ParseError> finishValue();
  Expected<void, ParseError> buildRecord(Command& command) const;
  bool has(char key) const { return present_[static_cast<uint8_t>(key)]; }
  uint32_t get(char key) const { return has(key) ? values_[static_cast<uint8_t>(key)] : 0; }
  void releaseData();

  Allocator allocator_;
  uint32_t values_[256] = {};
  std::bitset<256> present_;
  uint8_t temp_[kTempSize] = {};
  uint8_t temp_len_ = 0;
  uint8_t current_ = 0;
  State state_ = State::ControlKey;
  uint64_t max_bytes_;
  uint8_t* data_ = nullptr;
  size_t data_len_ = 0;
  size_t data_capacity_ = 0;
};

void freeCommandData(const Allocator& allocator, Command& command);

}  // namespace tvt::kitty
