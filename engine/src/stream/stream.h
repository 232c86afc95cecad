// The byte feed: text in the ground state is decoded in bulk and printed,
// C0 controls in it are executed directly, and only escape sequences step
// the table-driven parser, one byte at a time, until it is back in ground.
// A UTF-8 sequence cut off by a chunk or call boundary is finished by the
// scalar decoder kept here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "parser/parser.h"
#include "simd/printable_scan.h"
#include "simd/string_scan.h"
#include "simd/utf8.h"
#include "stream/handler.h"
#include "stream/param_digits.h"
#include "stream/short_csi_params.h"
#include "stream/utf8_decoder.h"
#include "sys/log.h"

namespace tvt {

class Stream {
 public:
  // Bulk decoding works on chunks of at most this many bytes, so the code
  // point buffer fits on the stack and the feed never allocates.
  static constexpr size_t kChunkSize = 4096;

  // The allocator is the terminal's; it only serves large OSC payloads.
  explicit Stream(const TvtAllocator* allocator = nullptr) : parser_(allocator) {}

  template <StreamHandler H>
  void feed(H& handler, std::span<const uint8_t> bytes);

  // One byte through the parser and its dispatch.
  template <StreamHandler H>
  void next(H& handler, uint8_t byte);

  static void formatEsc(log::Line& out, const Parser::Esc& esc);
  static void formatCsi(log::Line& out, const Parser::Csi& csi);
  static void logInvalidC0Character(uint8_t byte);

  const Parser& parser() const { return parser_; }
  const Utf8Decoder& utf8() const { return utf8_; }

 private:
  template <StreamHandler H>
  void nextSlice(H& handler, const uint8_t* bytes, size_t len);
  template <StreamHandler H>
  size_t feedSequence(H& handler, const uint8_t* bytes, size_t len);
  template <StreamHandler H>
  size_t feedPlainCsi(H& handler, const uint8_t* bytes, size_t len);
  template <StreamHandler H>
  size_t feedShortAscii(H& handler, const uint8_t* bytes, size_t len, uint32_t* codepoints);
  template <StreamHandler H>
  size_t feedApcBody(H& handler, const uint8_t* bytes, size_t len);
  size_t feedOscBody(const uint8_t* bytes, size_t len);
  template <StreamHandler H>
  void stepUtf8(H& handler, uint8_t byte);
  template <StreamHandler H>
  void handleCodepoint(H& handler, uint32_t codepoint);
  template <StreamHandler H>
  void handleDecoded(H& handler, const uint32_t* codepoints, size_t count);
  template <StreamHandler H>
  bool fastPath(H& handler, uint8_t byte);
  template <StreamHandler H>
  void dispatch(H& handler, const Parser::Action& action);
  template <StreamHandler H>
  void execute(H& handler, uint8_t byte);

  static void logC1(uint8_t byte);
  static void logUnimplementedCsi(const Parser::Csi& csi);

  Parser parser_;
  Utf8Decoder utf8_;
};

template <StreamHandler H>
void Stream::feed(H& handler, std::span<const uint8_t> bytes) {
  for (size_t at = 0; at < bytes.size(); at += kChunkSize) {
    const size_t len = bytes.size() - at < kChunkSize ? bytes.size() - at : kChunkSize;
    nextSlice(handler, bytes.data() + at, len);
  }
}

template <StreamHandler H>
void Stream::nextSlice(H& handler, const uint8_t* bytes, size_t len) {
  size_t i = 0;
  while (i < len && utf8_.pending()) stepUtf8(handler, bytes[i++]);
  uint32_t codepoints[kChunkSize];
  while (i < len) {
    if (parser_.state() != Parser::State::ground) {
      i += feedSequence(handler, bytes + i, len - i);
      continue;
    }
    if (bytes[i] == 0x1B) {
      if (const size_t taken = feedPlainCsi(handler, bytes + i, len - i)) {
        i += taken;
        continue;
      }
      parser_.enterEscape();
      ++i;
      continue;
    }
    if (const size_t taken = feedShortAscii(handler, bytes + i, len - i, codepoints)) {
      i += taken;
      continue;
    }
    const simd::DecodeResult run = simd::utf8DecodeUntilControlSeq(bytes + i, len - i, codepoints);
    handleDecoded(handler, codepoints, run.written);
    i += run.consumed;
    if (i < len && bytes[i] != 0x1B) {
      // A sequence the chunk cut off: left pending for the next chunk.
      while (i < len) stepUtf8(handler, bytes[i++]);
    }
  }
}

template <StreamHandler H>
size_t Stream::feedSequence(H& handler, const uint8_t* bytes, size_t len) {
  size_t i = 0;
  while (i < len && parser_.state() != Parser::State::ground) {
    if (parser_.state() == Parser::State::osc_string) {
      i += feedOscBody(bytes + i, len - i);
      if (i == len) break;
    } else if (parser_.state() == Parser::State::sos_pm_apc_string) {
      i += feedApcBody(handler, bytes + i, len - i);
      if (i == len) break;
    } else if (parser_.state() == Parser::State::csi_param) {
      i += parser_.paramRun(bytes + i, len - i);
      if (i == len) break;
    }
    next(handler, bytes[i++]);
  }
  return i;
}

// A CSI of parameters and a final byte only (the form SGR and cursor
// movement take), whole within bytes[0..len) from its ESC, is dispatched in
// one pass, exactly as the parser would dispatch it. Anything else returns 0
// and goes through the parser: private markers, intermediates, controls
// inside, a sequence cut off by the chunk, 24 parameters or more, colons
// outside SGR.
template <StreamHandler H>
size_t Stream::feedPlainCsi(H& handler, const uint8_t* bytes, size_t len) {
  if (len < 3 || bytes[1] != '[' || bytes[2] == ':') return 0;
  std::array<uint16_t, Parser::kMaxParams> params;
  uint8_t count = 0;
  uint32_t colons = 0;
  for (size_t i = 2;;) {
    // One or two parameters are read one by one; a longer list (an RGB
    // colour) is read again in one pass when it is short enough.
    if (count == 2) {
      if (const ShortCsiParams list = readShortCsiParams(bytes, len); list.length != 0) {
        handler.csiDispatch(
            Parser::Csi{{}, std::span<const uint16_t>(list.params.data(), list.count), {list.colons}, list.final});
        return list.length;
      }
    }
    const ParamDigits digits = paramDigits(bytes + i, len - i);
    i += digits.count;
    if (i == len) return 0;
    const uint8_t byte = bytes[i++];
    if (byte == ';') {
      if (count == Parser::kMaxParams - 1) return 0;
      params[count++] = digits.value;
      continue;
    }
    if (byte == ':') {
      if (count == Parser::kMaxParams - 1) return 0;
      colons |= uint32_t{1} << count;
      params[count++] = digits.value;
      continue;
    }
    if (byte < 0x40 || byte > 0x7D || (colons != 0 && byte != 'm')) return 0;
    if (digits.count != 0) params[count++] = digits.value;
    handler.csiDispatch(Parser::Csi{{}, std::span<const uint16_t>(params.data(), count), {colons}, byte});
    return i;
  }
}

// Fewer than 16 printable ASCII bytes up to an ESC or the end of bytes (a
// cell or a word between two sequences) are widened to code points here:
// the bulk decoder's setup costs more than such a run. 0 when bytes do not
// start with such a run.
template <StreamHandler H>
size_t Stream::feedShortAscii(H& handler, const uint8_t* bytes, size_t len, uint32_t* codepoints) {
  constexpr size_t kShort = 16;
  const size_t limit = len < kShort ? len : kShort;
  size_t n = 0;
  while (n < limit && bytes[n] - 0x20u < 0x5Fu) {
    codepoints[n] = bytes[n];
    ++n;
  }
  if (n == 0 || n == kShort || (n < len && bytes[n] != 0x1B)) return 0;
  if constexpr (requires(std::span<const uint32_t> run) { handler.printRun(run); }) {
    handler.printRun(std::span<const uint32_t>(codepoints, n));
  } else {
    handleDecoded(handler, codepoints, n);
  }
  return n;
}

// APC content in runs: exactly the bytes the table would step one by one as
// apc_put.
template <StreamHandler H>
size_t Stream::feedApcBody(H& handler, const uint8_t* bytes, size_t len) {
  const size_t run = simd::apcContentLength(bytes, len);
  if (run != 0 && parser_.stringIsApc()) handler.apcPut(std::span<const uint8_t>(bytes, run));
  return run;
}

// OSC content in runs: every byte from 0x20 up stays in the string.
inline size_t Stream::feedOscBody(const uint8_t* bytes, size_t len) {
  const size_t run = simd::oscContentLength(bytes, len);
  for (size_t i = 0; i < run; ++i) parser_.oscPut(bytes[i]);
  return run;
}

template <StreamHandler H>
void Stream::stepUtf8(H& handler, uint8_t byte) {
  const bool continues = utf8_.pending();
  switch (utf8_.step(byte)) {
    case Utf8Decoder::Step::pending:
      return;
    case Utf8Decoder::Step::complete:
      return handleCodepoint(handler, utf8_.codepoint());
    case Utf8Decoder::Step::reject:
      break;
  }
  handleCodepoint(handler, simd::kReplacementChar);
  // The byte that broke a sequence may start a new one.
  if (!continues) return;
  switch (utf8_.step(byte)) {
    case Utf8Decoder::Step::pending:
      return;
    case Utf8Decoder::Step::complete:
      return handleCodepoint(handler, utf8_.codepoint());
    case Utf8Decoder::Step::reject:
      return handleCodepoint(handler, simd::kReplacementChar);
  }
}

// Controls never become cells: C0 0x00..0x0F run, ESC starts a sequence, the
// other C0 codes are reported as invalid and DEL is ignored.
template <StreamHandler H>
void Stream::handleCodepoint(H& handler, uint32_t codepoint) {
  if (codepoint >= 0x20 && codepoint != 0x7F) return handler.print(codepoint);
  if (codepoint == 0x1B) return parser_.enterEscape();
  if (codepoint == 0x7F) return;
  execute(handler, static_cast<uint8_t>(codepoint));
}

// A handler that takes runs gets each stretch of printable code points in one
// call (printing cell by cell is the feed's hottest path); the controls
// between them go one by one.
template <StreamHandler H>
void Stream::handleDecoded(H& handler, const uint32_t* codepoints, size_t count) {
  if constexpr (requires(std::span<const uint32_t> run) { handler.printRun(run); }) {
    size_t k = 0;
    while (k < count) {
      if (codepoints[k] < 0x20 || codepoints[k] == 0x7F) {
        handleCodepoint(handler, codepoints[k++]);
        continue;
      }
      const size_t run = simd::printableLength(codepoints + k, count - k);
      handler.printRun(std::span<const uint32_t>(codepoints + k, run));
      k += run;
    }
  } else {
    for (size_t k = 0; k < count; ++k) handleCodepoint(handler, codepoints[k]);
  }
}

template <StreamHandler H>
void Stream::next(H& handler, uint8_t byte) {
  if (fastPath(handler, byte)) return;
  parser_.step(byte, [&](int, const Parser::Action& action) { dispatch(handler, action); });
}

// ESC '[', the first digit after it and the body of CSI parameters skip the
// table and the action slots.
template <StreamHandler H>
bool Stream::fastPath(H& handler, uint8_t byte) {
  switch (parser_.state()) {
    case Parser::State::escape:
      if (byte != '[') return false;
      parser_.enterCsiFromEscape();
      return true;
    case Parser::State::csi_entry:
      if (byte < '0' || byte > '9') return false;
      parser_.enterCsiParamWithDigit(byte);
      return true;
    case Parser::State::csi_param:
      if (byte >= '0' && byte <= '9') {
        if (!parser_.paramsFull()) parser_.paramDigit(byte);
        return true;
      }
      if (byte == ':' || byte == ';') {
        parser_.paramSeparator(byte);
        return true;
      }
      if (byte < 0x10) {
        handler.execute(byte);
        return true;
      }
      if (byte == 0x18 || byte == 0x1A) {
        parser_.abandonToGround();
        return true;
      }
      return (byte < 0x20 && byte != 0x1B) || byte == 0x7F;
    default:
      return false;
  }
}

template <StreamHandler H>
void Stream::dispatch(H& handler, const Parser::Action& action) {
  using Tag = Parser::Action::Tag;
  switch (action.tag) {
    case Tag::print:
      return handler.print(action.print);
    case Tag::execute:
      return execute(handler, action.execute);
    case Tag::csi_dispatch:
      if (action.csi_dispatch.final <= 0x7D) return handler.csiDispatch(action.csi_dispatch);
      return logUnimplementedCsi(action.csi_dispatch);
    case Tag::esc_dispatch:
      return handler.escDispatch(action.esc_dispatch);
    case Tag::osc_dispatch:
      return handler.oscDispatch(*action.osc_dispatch);
    case Tag::dcs_hook:
    case Tag::dcs_put:
    case Tag::dcs_unhook:
      // DCS strings are recognised and dropped.
      return;
    case Tag::apc_start:
      return handler.apcStart();
    case Tag::apc_put:
      return handler.apcPut(std::span<const uint8_t>(&action.apc_put, 1));
    case Tag::apc_end:
      return handler.apcEnd();
  }
}

template <StreamHandler H>
void Stream::execute(H& handler, uint8_t byte) {
  if (byte >= 0x80) {
    logC1(byte);
    return handler.escDispatch(Parser::Esc{{}, static_cast<uint8_t>(byte - 0x40)});
  }
  if (byte >= 0x10) return logInvalidC0Character(byte);
  handler.execute(byte);
}

}  // namespace tvt
