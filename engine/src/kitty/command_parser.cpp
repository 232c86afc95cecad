/*
 * Turns the bytes of one graphics command into a Command. feed() runs a state machine over
 * key=value pairs split by ',' and, after ';', a base64 payload; a finished value lands in values_
 * under its key byte, and present_ tells a given zero from a missing key. Which records the keys
 * belong to is settled only in complete(), which picks the action, fills its records, decodes the
 * payload in place and hands the buffer over. Until then the parser owns the buffer, and its
 * destructor frees it if it was not handed over.
 */
#include "kitty/command_parser.h"

#include <limits>

#include "kitty/base64.h"
#include "sys/log.h"

namespace tvt::kitty {

namespace {

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool isSignedKey(uint8_t key) { return key == 'H' || key == 'V' || key == 'z'; }

// An optional sign, digits, and "_" only between digits. The magnitude is
// kept in 64 bits and saturates, which is enough to tell any 32-bit overflow.
Expected<int64_t, ParseError> parseDecimal(const uint8_t* text, size_t len) {
  size_t i = 0;
  bool negative = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == len) return fail(ParseError::InvalidCharacter);
  uint64_t magnitude = 0;
  bool last_digit = false;
  for (; i < len; ++i) {
    // 1_000 reads as 1000, while _1, 1__0 and 1_ are refused, the last one by the check after the
    // loop.
    if (text[i] == '_') {
      if (!last_digit) return fail(ParseError::InvalidCharacter);
      last_digit = false;
      continue;
    }
    if (!isDigit(text[i])) return fail(ParseError::InvalidCharacter);
    magnitude = magnitude * 10 + (text[i] - '0');
    last_digit = true;
  }
  if (!last_digit) return fail(ParseError::InvalidCharacter);
  auto value = static_cast<int64_t>(magnitude);  // at most 11 digits: no wrap
  return negative ? -value : value;
}

// Checks the range the key allows and returns the value as 32 raw bits. For z=-1 that is
// 0xFFFFFFFF, which buildRecord casts back to -1; i=-1 fails with Overflow, since i is unsigned. A
// key added to isSignedKey needs the same cast there.
Expected<uint32_t, ParseError> fitKey(uint8_t key, int64_t value) {
  if (isSignedKey(key)) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
      return fail(ParseError::Overflow);
    }
    return static_cast<uint32_t>(static_cast<int32_t>(value));
  }
  if (value < 0 || value > std::numeric_limits<uint32_t>::max()) return fail(ParseError::Overflow);
  return static_cast<uint32_t>(value);
}

// The value arrives as a character code, because finishValue stores a single non-digit as its
// byte. Case matters: t only transmits, T also displays.
Expected<Action, ParseError> actionFor(uint32_t letter) {
  switch (letter) {
    case 'q': return Action::Query;
    case 't': return Action::Transmit;
    case 'T': return Action::TransmitAndDisplay;
    case 'p': return Action::Display;
    case 'd': return Action::Delete;
    case 'f': return Action::AnimationFrame;
    case 'a': return Action::AnimationControl;
    case 'c': return Action::AnimationCompose;
    default: return fail(ParseError::InvalidFormat);
  }
}

Expected<DeleteSelector, ParseError> selectorFor(uint32_t lower) {
  switch (lower) {
    case 'a': return DeleteSelector::All;
    case 'i': return DeleteSelector::Id;
    case 'n': return DeleteSelector::Newest;
    case 'c': return DeleteSelector::IntersectCursor;
    case 'f': return DeleteSelector::AnimationFrames;
    case 'p': return DeleteSelector::IntersectCell;
    case 'q': return DeleteSelector::IntersectCellZ;
    case 'r': return DeleteSelector::Range;
    case 'x': return DeleteSelector::Column;
    case 'y': return DeleteSelector::Row;
    case 'z': return DeleteSelector::Z;
    default: return fail(ParseError::InvalidFormat);
  }
}

}  // namespace

std::string_view parseErrorName(ParseError error) {
  switch (error) {
    case ParseError::InvalidCharacter: return "InvalidCharacter";
    case ParseError::Overflow: return "Overflow";
    case ParseError::InvalidFormat: return "InvalidFormat";
    case ParseError::OutOfMemory: return "OutOfMemory";
    case ParseError::InvalidData: return "InvalidData";
  }
  return "InvalidFormat";
}

CommandParser::CommandParser(const Allocator& allocator, uint64_t max_bytes)
    : allocator_(allocator), max_bytes_(max_bytes) {}

CommandParser::~CommandParser() { releaseData(); }

// Capacity, not length, goes to free, since that is the size the buffer was allocated with. After
// a successful complete() this runs with null and zero.
void CommandParser::releaseData() {
  allocator_.free(data_, data_capacity_, 0);
  data_ = nullptr;
  data_len_ = 0;
  data_capacity_ = 0;
}

Expected<void, ParseError> CommandParser::feed(uint8_t byte) {
  switch (state_) {
    case State::ControlKey: return feedControlKey(byte);
    case State::ControlKeyIgnore:
      if (byte == '=') state_ = State::ControlValueIgnore;
      return {};
    case State::ControlValue: return feedControlValue(byte);
    case State::ControlValueIgnore:
      if (byte == ',') state_ = State::ControlKeyIgnore;
      if (byte == ';') state_ = State::Data;
      return {};
    case State::Data: return appendData(byte);
  }
  return {};
}

Expected<void, ParseError> CommandParser::feedControlKey(uint8_t byte) {
  if (byte == ';') {
    state_ = State::Data;
  } else if (byte == '=') {
    // Only one-byte keys are kept; the value of a longer or empty key is skipped instead of
    // failing the command.
    state_ = temp_len_ == 1 ? State::ControlValue : State::ControlValueIgnore;
    current_ = temp_[0];
    temp_len_ = 0;
  } else if (temp_len_ == kTempSize) {
    temp_len_ = 0;
    state_ = State::ControlKeyIgnore;
  } else {
    temp_[temp_len_++] = byte;
  }
  return {};
}

Expected<void, ParseError> CommandParser::feedControlValue(uint8_t byte) {
  if (byte == ',' || byte == ';') {
    state_ = byte == ',' ? State::ControlKey : State::Data;
    return finishValue();
  }
  // The longest 32-bit values, 4294967295 and -2147483648, take 10 and 11 bytes, so the buffer
  // holds them. A twelfth byte drops the value without an error and leaves values_ as it was.
  if (temp_len_ == kTempSize) {
    temp_len_ = 0;
    state_ = State::ControlValueIgnore;
  } else {
    temp_[temp_len_++] = byte;
  }
  return {};
}

Expected<void, ParseError> CommandParser::appendData(uint8_t byte) {
  if (data_len_ >= max_bytes_) return fail(ParseError::OutOfMemory);
  if (data_len_ == data_capacity_) {
    // Doubles from 64 and caps at max_bytes_: with a limit of 100 the buffer goes to 64, then to
    // 100 instead of 128. The limit check above ensures that even the capped size has room for one
    // more byte.
    size_t grown = data_capacity_ < 64 ? 64 : data_capacity_ * 2;
    if (grown > max_bytes_) grown = static_cast<size_t>(max_bytes_);
    auto* bigger = static_cast<uint8_t*>(allocator_.alloc(grown, 0));
    // The old buffer is still in place here, so the destructor can free it after a failed growth.
    if (!bigger) return fail(ParseError::OutOfMemory);
    if (data_len_ != 0) __builtin_memcpy(bigger, data_, data_len_);
    allocator_.free(data_, data_capacity_, 0);
    data_ = bigger;
    data_capacity_ = grown;
  }
  data_[data_len_++] = byte;
  return {};
}

Expected<void, ParseError> CommandParser::finishValue() {
  uint32_t stored = 0;
  // A single non-digit is kept as its character code, so a=T stores 84; a single digit, as in q=2,
  // goes through parseDecimal and stores 2. A repeated key overwrites its earlier value.
  if (temp_len_ == 1 && !isDigit(temp_[0])) {
    stored = temp_[0];
  } else {
    auto value = parseDecimal(temp_, temp_len_);
    if (!value) return fail(value.error());
    auto fitted = fitKey(current_, *value);
    if (!fitted) return fail(fitted.error());
    stored = *fitted;
  }
  values_[current_] = stored;
  present_.set(current_);
  temp_len_ = 0;
  return {};
}

// Fills only the records the action uses. The action also decides what a key means: s is the width
// in a transmission, but for AnimationControl it is a value of at most 3.
Expected<void, ParseError> CommandParser::buildRecord(Command& command) const {
  Transmission& t = command.transmission;
  Display& d = command.display;
  auto transmission = [&]() -> Expected<void, ParseError> {
    switch (get('f')) {
      case 0:
      case 32: t.format = ImageFormat::Rgba; break;
      case 24: t.format = ImageFormat::Rgb; break;
      case 100: t.format = ImageFormat::Png; break;
      default: return fail(ParseError::InvalidFormat);
    }
    // The default is chosen with has(), because get() gives 0 for a missing key and 0 matches no
    // medium.
    switch (has('t') ? get('t') : 'd') {
      case 'd': t.medium = Medium::Direct; break;
      case 'f': t.medium = Medium::File; break;
      case 't': t.medium = Medium::TemporaryFile; break;
      case 's': t.medium = Medium::SharedMemory; break;
      default: return fail(ParseError::InvalidFormat);
    }
    if (has('o') && get('o') != 'z') return fail(ParseError::InvalidFormat);
    t.compression = has('o') ? Compression::ZlibDeflate : Compression::None;
    t.width = get('s');
    t.height = get('v');
    t.size = get('S');
    t.offset = get('O');
    t.image_id = get('i');
    t.image_number = get('I');
    t.placement_id = get('p');
    // m counts only for direct data; with the other media the flag stays false even when m=1 is
    // given.
    t.more_chunks = t.medium == Medium::Direct && get('m') != 0;
    return {};
  };
  auto display = [&]() -> Expected<void, ParseError> {
    d.image_id = get('i');
    d.image_number = get('I');
    d.placement_id = get('p');
    d.x = get('x');
    d.y = get('y');
    d.width = get('w');
    d.height = get('h');
    d.x_offset = get('X');
    d.y_offset = get('Y');
    d.columns = get('c');
    d.rows = get('r');
    d.parent_id = get('P');
    d.parent_placement_id = get('Q');
    d.horizontal_offset = static_cast<int32_t>(get('H'));
    d.vertical_offset = static_cast<int32_t>(get('V'));
    d.z = static_cast<int32_t>(get('z'));
    // Checked before the cast, so that cursor_movement only takes values the enum defines.
    if (get('C') > 1 || get('U') > 1) return fail(ParseError::InvalidFormat);
    d.cursor_movement = static_cast<CursorMovement>(get('C'));
    d.virtual_placement = get('U') == 1;
    return {};
  };
  auto del = [&]() -> Expected<void, ParseError> {
    uint32_t letter = has('d') ? get('d') : 'a';
    bool upper = letter >= 'A' && letter <= 'Z';
    auto selector = selectorFor(upper ? letter + ('a' - 'A') : letter);
    if (!selector) return fail(selector.error());
    DeleteCommand& c = command.del;
    c.selector = *selector;
    c.delete_data = upper;
    c.image_id = get('i');
    c.image_number = get('I');
    c.placement_id = get('p');
    c.x = get('x');
    c.y = get('y');
    c.z = static_cast<int32_t>(get('z'));
    // For a range, x and y are image id bounds, so both must be given and in order; x=0 passes
    // here and is refused in deleteRange.
    if (c.selector == DeleteSelector::Range && (!has('x') || !has('y') || c.x > c.y)) {
      return fail(ParseError::InvalidFormat);
    }
    return {};
  };
  switch (command.action) {
    case Action::Query:
    case Action::Transmit: return transmission();
    case Action::TransmitAndDisplay: {
      auto ok = transmission();
      if (!ok) return ok;
      return display();
    }
    case Action::Display: return display();
    case Action::Delete: return del();
    case Action::AnimationFrame:
      return get('X') > 1 ? Expected<void, ParseError>(fail(ParseError::InvalidFormat))
                          : Expected<void, ParseError>();
    case Action::AnimationControl:
      return get('s') > 3 ? Expected<void, ParseError>(fail(ParseError::InvalidFormat))
                          : Expected<void, ParseError>();
    case Action::AnimationCompose:
      return get('C') > 1 ? Expected<void, ParseError>(fail(ParseError::InvalidFormat))
                          : Expected<void, ParseError>();
  }
  return {};
}

Expected<Command, ParseError> CommandParser::complete() {
  // Ending inside a key is malformed, and so is an empty command, as the parser starts in this
  // state.
  if (state_ == State::ControlKey || state_ == State::ControlKeyIgnore) {
    return fail(ParseError::InvalidFormat);
  }
  // A command without payload may end right after its last value, as in a=d, where no ',' or ';'
  // has stored it yet.
  if (state_ == State::ControlValue) {
    auto ok = finishValue();
    if (!ok) return fail(ok.error());
  }
  Command command;
  auto action = actionFor(has('a') ? get('a') : 't');
  if (!action) return fail(action.error());
  command.action = *action;
  auto record = buildRecord(command);
  if (!record) return fail(record.error());
  if (get('q') > 2) return fail(ParseError::InvalidFormat);
  command.quiet = static_cast<uint8_t>(get('q'));
  if (data_len_ != 0) {
    // The decoded bytes overwrite the text in the same buffer. Only the length changes; the
    // capacity stays as allocated because free needs it.
    auto decoded = decodeBase64InPlace(data_, data_len_);
    if (!decoded) {
      log::warn("kitty_gfx", "failed to decode base64 payload data: ", "error.", "Base64Invalid");
      return fail(ParseError::InvalidData);
    }
    data_len_ = *decoded;
  }
  command.data = data_;
  command.data_len = data_len_;
  command.data_capacity = data_capacity_;
  // The command owns the buffer from here on, and clearing the members keeps the destructor from
  // freeing it too. On each earlier failure the buffer stays with the parser.
  data_ = nullptr;
  data_len_ = 0;
  data_capacity_ = 0;
  return command;
}

void freeCommandData(const Allocator& allocator, Command& command) {
  allocator.free(command.data, command.data_capacity, 0);
  command.data = nullptr;
  command.data_len = 0;
  command.data_capacity = 0;
}

}  // namespace tvt::kitty
