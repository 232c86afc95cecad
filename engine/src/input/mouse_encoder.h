// Turns pointer events into the mouse reports a program asked for, under
// its tracking mode and report format, mapping pixels to cells through the
// surface geometry. Remembers the last reported cell so that motion within
// one cell can be reported once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmt/buffer_writer.h"
#include "input/mouse_event.h"
#include "input/mouse_geometry.h"
#include "tvt/mouse.h"

namespace tvt::input {

struct TerminalInputState;

class MouseEncoder {
 public:
  // value points to the option's type; unknown options change nothing and
  // refused values are logged.
  void set(TvtMouseEncoderOption option, const void* value);
  void setFromTerminal(const TerminalInputState& state);
  void reset() { last_.valid = false; }

  // The report for the event through the buffer protocol of fmt::fillBuffer.
  // When the buffer is too small the encoder is left as it was.
  TvtResult encode(const MouseEvent& event, uint8_t* out, size_t capacity, size_t* out_len);

 private:
  struct Cell {
    uint16_t x = 0;
    uint16_t y = 0;
    bool valid = false;
  };

  bool tracks(const MouseEvent& event) const;
  bool onSurface(const MouseEvent& event) const;
  Cell cellOf(const MouseEvent& event) const;
  uint32_t buttonCode(const MouseEvent& event) const;
  void write(const MouseEvent& event, Cell cell, fmt::BufferWriter& w) const;

  void setTracking(int32_t value);
  void setFormat(int32_t value);
  void setSize(const TvtMouseEncoderSize& size);

  TvtMouseTracking tracking_ = TVT_MOUSE_TRACKING_NONE;
  TvtMouseFormat format_ = TVT_MOUSE_FORMAT_X10;
  MouseGeometry geometry_;
  bool anyButtonPressed_ = false;
  bool trackLastCell_ = false;
  Cell last_;
};

}  // namespace tvt::input
