// tvt_sys_log_stderr: the ready-made log callback. One line per call:
// "[level](scope): message" or "[level]: message" when the scope is empty.
// Messages can quote bytes a program sent, so control characters (C0, DEL
// and C1, plus bytes that are not valid UTF-8) are written as \xNN and never
// reach the terminal behind standard error as controls.
#include <cstdio>
#include <string_view>

#include "tvt/sys.h"

namespace tvt::sys {
namespace {

// Collects a line in 64 bytes and writes it out whenever it fills. The
// caller holds the stream lock, hence the unlocked write.
class StderrLine {
 public:
  ~StderrLine() { flush(); }

  void put(char c) {
    if (fill_ == sizeof(buf_)) flush();
    buf_[fill_++] = c;
  }
  void put(std::string_view text) {
    for (char c : text) put(c);
  }
  void putEscaped(uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    put('\\');
    put('x');
    put(kHex[byte >> 4]);
    put(kHex[byte & 0xf]);
  }

 private:
  void flush() {
    if (fill_ > 0) fwrite_unlocked(buf_, 1, fill_, stderr);
    fill_ = 0;
  }

  char buf_[64];
  size_t fill_ = 0;
};

// Length of the well-formed UTF-8 sequence at the start of text (0 when it is
// not one) and its code point.
size_t utf8Sequence(std::string_view text, uint32_t& cp) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(0);
  size_t len;
  uint32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    len = 2, min = 0x80, cp = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    len = 3, min = 0x800, cp = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    len = 4, min = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
  if (cp < min || cp > 0x10ffff || surrogate) return 0;
  return len;
}

bool isControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

void putText(StderrLine& line, std::string_view text) {
  while (!text.empty()) {
    uint32_t cp = 0;
    size_t len = utf8Sequence(text, cp);
    if (len == 0) {
      line.putEscaped(static_cast<uint8_t>(text[0]));
      len = 1;
    } else if (isControl(cp)) {
      for (size_t i = 0; i < len; ++i) line.putEscaped(static_cast<uint8_t>(text[i]));
    } else {
      line.put(text.substr(0, len));
    }
    text.remove_prefix(len);
  }
}

std::string_view levelName(uint32_t level) {
  switch (level) {
    case TVT_LOG_LEVEL_ERROR: return "error";
    case TVT_LOG_LEVEL_WARNING: return "warning";
    case TVT_LOG_LEVEL_INFO: return "info";
    case TVT_LOG_LEVEL_DEBUG: return "debug";
  }
  return "unknown";
}

std::string_view bytes(const uint8_t* data, size_t len) {
  if (!data) return {};
  return std::string_view(reinterpret_cast<const char*>(data), len);
}

}  // namespace
}  // namespace tvt::sys

extern "C" TVT_API void tvt_sys_log_stderr(void*, uint32_t level, const uint8_t* scope,
                                           size_t scope_len, const uint8_t* message,
                                           size_t message_len) {
  using namespace tvt::sys;
  std::string_view scope_text = bytes(scope, scope_len);
  // The stream's own lock: recursive, process-wide and shared with every
  // other stdio writer of standard error, so lines never interleave.
  flockfile(stderr);
  {
    StderrLine line;
    line.put('[');
    line.put(levelName(level));
    if (scope_text.empty()) {
      line.put("]: ");
    } else {
      line.put("](");
      putText(line, scope_text);
      line.put("): ");
    }
    putText(line, bytes(message, message_len));
    line.put('\n');
  }
  funlockfile(stderr);
}
