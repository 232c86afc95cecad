/*
 * Turns a pointer event into the bytes a program expects under the current tracking mode and
 * report format. encode filters the event through tracks, onSurface and the button check, maps its
 * pixels to a cell, drops motion that stays in the last reported cell, and lets write build the
 * report. The options and setFromTerminal supply the settings those steps read. A change of mode,
 * format or geometry also forgets the last cell, so motion is not compared with a cell reported
 * under other settings.
 */
#include "input/mouse_encoder.h"

#include <cmath>
#include <cstring>

#include "input/terminal_input_state.h"
#include "input/utf8_text.h"
#include "sys/log.h"

namespace tvt::input {
namespace {

constexpr std::string_view kScope = "mouse_encode";
// The X10 format sends a zero-based cell as one byte, cell + 33, so 222 gives 255, the largest
// that fits; cells from 223 on are refused.
constexpr uint32_t kX10Limit = 223;
constexpr uint32_t kMaxCell = 0xFFFF;

// Reads a single byte and takes any non-zero value as true, so the caller's flag need not hold
// exactly 0 or 1.
bool readBool(const void* value) { return *static_cast<const uint8_t*>(value) != 0; }

// memcpy lets value point to storage of any alignment or type, as long as four bytes can be read
// there.
int32_t readI32(const void* value) {
  int32_t v;
  std::memcpy(&v, value, sizeof(v));
  return v;
}

bool isButtonReportable(TvtMouseButton button) {
  return button >= TVT_MOUSE_BUTTON_LEFT && button <= TVT_MOUSE_BUTTON_NINE;
}

// The button indexes the table directly, so it must have passed isButtonReportable; encode checks
// that before it calls write.
uint32_t reportCode(TvtMouseButton button) {
  static constexpr uint8_t kCodes[] = {0, 0, 2, 1, 64, 65, 66, 67, 128, 129};
  return kCodes[button];
}

// Pixels relative to the grid, rounded half away from zero; far-off values
// are held to what the report's numbers can carry.
int64_t pixel(double pos, uint32_t padding) {
  // The bounds are tested on the double because converting one outside the integer's range is
  // undefined. NaN would pass both tests, so encode turns it away first.
  double v = std::round(pos - padding);
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483648LL;
  return static_cast<int64_t>(v);
}

void writeSigned(fmt::BufferWriter& w, int64_t value) {
  // The sign is written separately because writeDecimal gets an unsigned value. Negating cannot
  // overflow, as pixel holds its result to the 32-bit range.
  if (value < 0) w.writeByte('-');
  w.writeDecimal(value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value));
}

}  // namespace

void MouseEncoder::set(TvtMouseEncoderOption option, const void* value) {
  switch (option) {
    case TVT_MOUSE_ENCODER_OPT_EVENT:
      setTracking(readI32(value));
      break;
    case TVT_MOUSE_ENCODER_OPT_FORMAT:
      setFormat(readI32(value));
      break;
    case TVT_MOUSE_ENCODER_OPT_SIZE:
      setSize(*static_cast<const TvtMouseEncoderSize*>(value));
      break;
    case TVT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED:
      anyButtonPressed_ = readBool(value);
      break;
    case TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL:
      trackLastCell_ = readBool(value);
      // Forgetting the cell here means that turning the option on again starts with nothing to
      // compare, so the first motion is reported.
      if (!trackLastCell_) reset();
      break;
    default:
      break;
  }
}

void MouseEncoder::setTracking(int32_t value) {
  if (value < TVT_MOUSE_TRACKING_NONE || value > TVT_MOUSE_TRACKING_ANY) {
    log::warn(kScope, "setopt invalid event value=", value);
    return;
  }
  // Has to come before the assignment, which would make the two equal. Setting the same mode again
  // keeps the last cell.
  if (value != tracking_) reset();
  tracking_ = value;
}

void MouseEncoder::setFormat(int32_t value) {
  if (value < TVT_MOUSE_FORMAT_X10 || value > TVT_MOUSE_FORMAT_SGR_PIXELS) {
    log::warn(kScope, "setopt invalid format value=", value);
    return;
  }
  if (value != format_) reset();
  format_ = value;
}

void MouseEncoder::setSize(const TvtMouseEncoderSize& size) {
  // Only size is read until it says the rest of the record is there.
  if (size.size < sizeof(TvtMouseEncoderSize)) {
    log::warn(kScope, "setopt size struct too small size=", size.size,
              " expected>=", sizeof(TvtMouseEncoderSize));
    return;
  }
  // MouseGeometry divides by both values. A refused record leaves the previous geometry and the
  // last cell in place.
  if (size.cell_width == 0 || size.cell_height == 0) {
    log::warn(kScope, "setopt invalid size values (cell width and height must be non-zero)");
    return;
  }
  geometry_ = MouseGeometry(size);
  reset();
}

// Unlike the single options, this resets even when mode and format stay the same, so the next
// motion is reported again. Geometry, the pressed flag and last-cell tracking are not touched.
void MouseEncoder::setFromTerminal(const TerminalInputState& state) {
  tracking_ = state.mouseTracking;
  format_ = state.mouseFormat;
  reset();
}

bool MouseEncoder::tracks(const MouseEvent& e) const {
  if (e.action < TVT_MOUSE_ACTION_PRESS || e.action > TVT_MOUSE_ACTION_MOTION) return false;
  switch (tracking_) {
    case TVT_MOUSE_TRACKING_X10:
      return e.action == TVT_MOUSE_ACTION_PRESS && e.hasButton && e.button >= TVT_MOUSE_BUTTON_LEFT &&
             e.button <= TVT_MOUSE_BUTTON_MIDDLE;
    case TVT_MOUSE_TRACKING_NORMAL:
      return e.action == TVT_MOUSE_ACTION_PRESS || e.action == TVT_MOUSE_ACTION_RELEASE;
    case TVT_MOUSE_TRACKING_BUTTON:
      // Covers press, release and motion alike: motion counts only as a drag, with a button
      // attached to the event.
      return e.hasButton;
    case TVT_MOUSE_TRACKING_ANY:
      return true;
    default:
      return false;
  }
}

// Releases always count; a drag that left the surface counts while the
// host says a button is held and the program follows drags.
bool MouseEncoder::onSurface(const MouseEvent& e) const {
  if (e.action == TVT_MOUSE_ACTION_RELEASE || geometry_.contains(e.x, e.y)) return true;
  bool followsDrags =
      tracking_ == TVT_MOUSE_TRACKING_BUTTON || tracking_ == TVT_MOUSE_TRACKING_ANY;
  return followsDrags && anyButtonPressed_;
}

// Positions off the surface still get a cell, because the geometry holds them to the first or last
// column and row. A drag past the right edge thus reports the last column.
MouseEncoder::Cell MouseEncoder::cellOf(const MouseEvent& e) const {
  uint32_t x = geometry_.column(e.x);
  uint32_t y = geometry_.row(e.y);
  return {static_cast<uint16_t>(x < kMaxCell ? x : kMaxCell),
          static_cast<uint16_t>(y < kMaxCell ? y : kMaxCell), true};
}

// X10, UTF-8 and URXVT reports end alike for press and release, so a release is told by code 3 and
// loses its button; the SGR formats keep the button and use the final letter. In button tracking a
// left drag with shift gives 0 + 4 + 32 = 36; motion without a button in any-motion tracking gives
// 3 + 32 = 35.
uint32_t MouseEncoder::buttonCode(const MouseEvent& e) const {
  bool releaseWithoutButton = e.action == TVT_MOUSE_ACTION_RELEASE &&
                              (format_ == TVT_MOUSE_FORMAT_X10 || format_ == TVT_MOUSE_FORMAT_UTF8 ||
                               format_ == TVT_MOUSE_FORMAT_URXVT);
  uint32_t code = (!e.hasButton || releaseWithoutButton) ? 3 : reportCode(e.button);
  if (tracking_ != TVT_MOUSE_TRACKING_X10) {
    if (e.mods & TVT_MODS_SHIFT) code += 4;
    if (e.mods & TVT_MODS_ALT) code += 8;
    if (e.mods & TVT_MODS_CTRL) code += 16;
  }
  if (e.action == TVT_MOUSE_ACTION_MOTION) code += 32;
  return code;
}

void MouseEncoder::write(const MouseEvent& e, Cell cell, fmt::BufferWriter& w) const {
  const uint32_t b = buttonCode(e);
  const char sgrFinal = e.action == TVT_MOUSE_ACTION_RELEASE ? 'm' : 'M';
  switch (format_) {
    case TVT_MOUSE_FORMAT_X10:
      // Returning before the first write leaves the report empty, so encode does not record this
      // cell as reported.
      if (cell.x >= kX10Limit || cell.y >= kX10Limit) {
        log::info(kScope, "X10 mouse format can only encode X/Y up to 223");
        return;
      }
      w.write("\x1b[M");
      // The largest code is 129 + 4 + 8 + 16 + 32 = 189, so with 32 added it still fits one byte.
      w.writeByte(static_cast<uint8_t>(b + 32));
      w.writeByte(static_cast<uint8_t>(cell.x + 33));
      w.writeByte(static_cast<uint8_t>(cell.y + 33));
      return;
    case TVT_MOUSE_FORMAT_UTF8:
      w.write("\x1b[M");
      w.writeByte(static_cast<uint8_t>(b + 32));
      // A coordinate takes more than one byte once cell + 33 reaches 128, so column 95 is the
      // first to need two.
      writeUtf8(w, cell.x + 33u);
      writeUtf8(w, cell.y + 33u);
      return;
    case TVT_MOUSE_FORMAT_SGR:
      w.write("\x1b[<");
      w.writeDecimal(b);
      w.writeByte(';');
      w.writeDecimal(cell.x + 1u);
      w.writeByte(';');
      w.writeDecimal(cell.y + 1u);
      w.writeByte(static_cast<uint8_t>(sgrFinal));
      return;
    case TVT_MOUSE_FORMAT_URXVT:
      w.write("\x1b[");
      w.writeDecimal(b + 32);
      w.writeByte(';');
      w.writeDecimal(cell.x + 1u);
      w.writeByte(';');
      w.writeDecimal(cell.y + 1u);
      w.writeByte('M');
      return;
    case TVT_MOUSE_FORMAT_SGR_PIXELS:
      w.write("\x1b[<");
      w.writeDecimal(b);
      w.writeByte(';');
      // Pixel positions are not made one-based and may be negative: x = 3 with a left padding of
      // 10 is sent as -7.
      writeSigned(w, pixel(e.x, geometry_.paddingLeft()));
      w.writeByte(';');
      writeSigned(w, pixel(e.y, geometry_.paddingTop()));
      w.writeByte(static_cast<uint8_t>(sgrFinal));
      return;
    default:
      return;
  }
}

TvtResult MouseEncoder::encode(const MouseEvent& e, uint8_t* out, size_t capacity,
                               size_t* out_len) {
  // An event that is filtered out is a success with nothing written, not an error.
  return fmt::fillBuffer(out, capacity, out_len, [&](fmt::BufferWriter& w) {
    // A position that is not a number maps to no cell.
    if (std::isnan(e.x) || std::isnan(e.y)) return TVT_SUCCESS;
    if (!tracks(e) || !onSurface(e)) return TVT_SUCCESS;
    if (e.hasButton && !isButtonReportable(e.button)) return TVT_SUCCESS;
    // Pixel reports carry no cell and are never suppressed, and leaving
    // that format forgets the last cell, so it is not kept for them.
    const bool cellReport = format_ != TVT_MOUSE_FORMAT_SGR_PIXELS;
    const Cell cell = cellReport ? cellOf(e) : Cell{};
    const bool tracksCell = trackLastCell_ && cellReport;
    // Only motion is suppressed. A press in cell (4, 2) is reported and recorded, motion within
    // that cell is dropped, and motion to (5, 2) is reported.
    if (tracksCell && e.action == TVT_MOUSE_ACTION_MOTION && last_.valid && last_.x == cell.x &&
        last_.y == cell.y) {
      return TVT_SUCCESS;
    }
    write(e, cell, w);
    // Only a report that reached the program moves the last reported cell.
    if (tracksCell && w.required() > 0 && !w.overflowed()) last_ = cell;
    return TVT_SUCCESS;
  });
}

}  // namespace tvt::input
