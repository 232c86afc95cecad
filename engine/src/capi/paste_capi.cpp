// Pasted text: the safety check and the encoder that neutralises control
// bytes, so a paste cannot end bracketed paste early or run commands.
#include <algorithm>
#include <array>
#include <string_view>

#include "fmt/buffer_writer.h"
#include "tvt/report.h"

namespace {

// Checks pasted text for newlines and the closing marker, and encodes it in two stages: the
// caller's text is rewritten in place, then written to buf, between the markers if bracketed.
constexpr std::string_view kBracketStart = "\x1b[200~";
constexpr std::string_view kBracketEnd = "\x1b[201~";

constexpr std::array<bool, 256> controlTable() {
  std::array<bool, 256> table{};
  // ESC (0x1B) is listed, so a marker inside the text loses its lead byte: "\x1b[201~" becomes "
  // [201~". Newline (0x0A) is not, and reaches the encoder's next step.
  for (uint8_t byte : {0x00, 0x03, 0x04, 0x05, 0x08, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C,
                       0x7F}) {
    table[byte] = true;
  }
  return table;
}

// Bytes replaced by a space before pasting.
constexpr std::array<bool, 256> kPasteControl = controlTable();

}  // namespace

extern "C" TVT_API bool tvt_paste_is_safe(const uint8_t* text, size_t len) {
  if (!text || len == 0) return true;
  const std::string_view bytes(reinterpret_cast<const char*>(text), len);
  return bytes.find('\n') == std::string_view::npos && bytes.find(kBracketEnd) == std::string_view::npos;
}

extern "C" TVT_API TvtResult tvt_paste_encode(uint8_t* text, size_t len, bool bracketed, uint8_t* buf,
                                              size_t capacity, size_t* out_len) {
  if (!text && len > 0) return TVT_INVALID_VALUE;
  // This changes the caller's own bytes. Repeating the call on the same text gives the same
  // result, as neither space nor carriage return is replaced again.
  std::replace_if(text, text + len, [](uint8_t byte) { return kPasteControl[byte]; }, uint8_t{' '});
  // Without brackets "ls\n" becomes "ls\r", the byte the Enter key sends; bracketed text keeps its
  // newlines.
  if (!bracketed) std::replace(text, text + len, uint8_t{'\n'}, uint8_t{'\r'});
  const std::string_view body(reinterpret_cast<const char*>(text), len);
  return tvt::fmt::fillBuffer(buf, capacity, out_len, [&](tvt::fmt::BufferWriter& w) {
    if (bracketed) w.write(kBracketStart);
    w.write(body);
    if (bracketed) w.write(kBracketEnd);
    return TVT_SUCCESS;
  });
}
