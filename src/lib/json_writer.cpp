/*
 * Appends JSON text to one string, with a single flag, need_comma_, in place of a stack of open
 * containers. A value or an opening bracket first writes the comma owed after its predecessor.
 * Opening a container or writing a key clears the flag, and closing a container sets it. Nothing
 * checks the nesting, so the caller must pair begins with ends and follow a key with exactly one
 * value.
 */
#include "lib/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "lib/unicode_text.h"

namespace lib {
namespace {

bool needs_escape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of characters copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

}  // namespace

void JsonWriter::before_value() {
  if (need_comma_) out_ += ',';
  // For [1,2] the bracket clears the flag, 1 goes out bare and sets it, and 2 puts the comma
  // before itself.
  need_comma_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  need_comma_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  need_comma_ = true;
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  need_comma_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  need_comma_ = true;
}

void JsonWriter::key(std::string_view name) {
  if (need_comma_) out_ += ',';
  append_escaped(out_, name);
  out_ += ':';
  // The value after the colon must not get a comma of its own.
  need_comma_ = false;
}

namespace {

// Each byte's decimal text with the comma that follows it in an array.
struct ByteTexts {
  // Three digits at most and the comma: 255 fills all four bytes, 7 uses two.
  char text[256][4];
  unsigned char size[256];
  ByteTexts() {
    for (int b = 0; b < 256; ++b) {
      char* end = std::to_chars(text[b], text[b] + 3, b).ptr;
      *end = ',';
      size[b] = static_cast<unsigned char>(end - text[b] + 1);
    }
  }
};

}  // namespace

void JsonWriter::byte_array(std::span<const unsigned char> bytes) {
  // Built once, on the first call; the language makes this initialisation thread-safe.
  static const ByteTexts kTexts;
  begin_array();
  std::size_t size = 0;
  // Summed first so that the buffer is sized once: {7, 255} needs 2 + 4 bytes for "7,255,".
  for (unsigned char b : bytes) size += kTexts.size[b];
  std::size_t at = out_.size();
  // Four bytes are copied for each; what lies past a byte's comma is
  // overwritten by the next, and room for the last one's is cut off after.
  out_.resize(at + size + 3);
  for (unsigned char b : bytes) {
    std::memcpy(out_.data() + at, kTexts.text[b], 4);
    at += kTexts.size[b];
  }
  out_.resize(bytes.empty() ? at : at - 1);  // without the last comma
  end_array();
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::value(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void JsonWriter::value(std::string_view text) {
  before_value();
  if (is_valid_utf8(text)) {
    append_escaped(out_, text);
  } else {
    append_escaped(out_, utf8_lossy(text));
  }
}

void JsonWriter::value(double number) {
  // JSON has no NaN or infinity. null() writes any comma itself, so this test must come before
  // before_value().
  if (!std::isfinite(number)) {
    null();
    return;
  }
  before_value();
  char buf[32];
  // Gives the shortest text that reads back as the same double, which fits 32 characters.
  const auto end = std::to_chars(buf, buf + sizeof buf, number).ptr;
  const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  out_ += digits;
  // Keep floats recognisable as floats: 100.0 rather than 100.
  if (digits.find_first_of(".e") == std::string_view::npos) out_ += ".0";
}

void JsonWriter::value(const nlohmann::json& tree) {
  before_value();
  // No indentation, non-ASCII text kept as it is, and invalid UTF-8 replaced where dump would
  // throw by default.
  out_ += tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::signed_value(std::int64_t number) {
  before_value();
  // The longest number, -9223372036854775808, takes 20 characters.
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, number).ptr);
}

void JsonWriter::unsigned_value(std::uint64_t number) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, number).ptr);
}

}  // namespace lib
