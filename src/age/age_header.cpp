/*
 * Parses the text header of an age file and writes one back from its stanzas. parse_header()
 * starts at the first byte on each call and keeps no state, so a caller with partial input appends
 * bytes and calls again while the result is HeaderIncomplete. A LineReader moves over the version
 * line and then the stanzas with their bodies, until the MAC line ends the walk.
 * header_mac_input() produces the text that the MAC covers, and header_mac() computes the MAC over
 * such text.
 */
#include "age/age_header.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "age/age_format.h"
#include "age/base64_text.h"

namespace age {
namespace {

constexpr std::string_view kStanzaPrefix = "-> ";
constexpr std::string_view kMacPrefix = "---";

bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (c < 0x21 || c > 0x7e) return false;
  }
  return !text.empty();
}

// Walks the header line by line; a line is only handed out once its line
// feed has arrived.
class LineReader {
 public:
  explicit LineReader(std::span<const std::uint8_t> bytes)
      : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

  std::optional<std::string_view> next() {
    const std::size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text_.substr(position_, end - position_);
    // Kept because read_mac_line() needs the offset where its line began, after position_ has
    // moved past it.
    line_start_ = position_;
    position_ = end + 1;
    return line;
  }

  std::size_t line_start() const { return line_start_; }
  std::size_t position() const { return position_; }
  std::string_view rest() const { return text_.substr(position_); }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t line_start_ = 0;
};

// The bytes seen so far agree with `expected` as far as both go.
bool agrees_with(std::string_view seen, std::string_view expected) {
  const std::size_t common = std::min(seen.size(), expected.size());
  return seen.substr(0, common) == expected.substr(0, common);
}

HeaderParse incomplete_or_too_long(const LineReader& lines) {
  // The sum is the size of the whole input. The test is >= because Decryptor buffers at most
  // kMaxHeaderSize bytes: at exactly 65536 it can add no more, so answering "incomplete" would
  // never lead to a result.
  if (lines.position() + lines.rest().size() >= kMaxHeaderSize) {
    return HeaderInvalid{"header is longer than " + std::to_string(kMaxHeaderSize) + " bytes"};
  }
  return HeaderIncomplete{};
}

// Reads the body lines of a stanza into `stanza.body`. nullopt once the
// body is complete; otherwise what stopped it.
std::optional<HeaderParse> read_body(LineReader& lines, Stanza& stanza) {
  std::string text;
  while (true) {
    const auto line = lines.next();
    if (!line) return incomplete_or_too_long(lines);
    if (line->size() > kBodyColumns) return HeaderInvalid{"stanza body line is longer than 64 columns"};
    text += *line;
    // Only a short line ends the body. 32 bytes encode to 43 characters and take one line; 48
    // bytes encode to exactly 64, so an empty line must follow.
    if (line->size() < kBodyColumns) break;
  }
  auto body = base64_decode(text);
  if (!body) return HeaderInvalid{"stanza body is not canonical base64"};
  stanza.body = std::move(*body);
  return std::nullopt;
}

std::optional<HeaderInvalid> read_stanza_line(std::string_view line, Stanza& stanza) {
  std::string_view rest = line.substr(kStanzaPrefix.size());
  std::vector<std::string> words;
  while (true) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    // Two spaces in a row, or one at the end, give an empty word and are refused here. "-> scrypt
    // abc 18" gives the type "scrypt" and two arguments.
    if (!is_visible_ascii(word)) return HeaderInvalid{"stanza line has an empty or non-ASCII argument"};
    words.emplace_back(word);
    if (space == std::string_view::npos) break;
    rest = rest.substr(space + 1);
  }
  stanza.type = std::move(words.front());
  stanza.args.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
  return std::nullopt;
}

HeaderParse read_mac_line(const LineReader& lines, std::string_view line, Header header) {
  if (header.stanzas.empty()) return HeaderInvalid{"header has no recipient stanza"};
  if (!line.starts_with("--- ")) return HeaderInvalid{"malformed MAC line"};
  const auto mac = base64_decode(line.substr(4));
  if (!mac || mac->size() != kMacSize) return HeaderInvalid{"malformed MAC line"};
  std::copy(mac->begin(), mac->end(), header.mac.begin());
  // The dashes are covered, but not the space and the MAC after them: a MAC line starting at
  // offset 150 gives 153.
  header.mac_input_size = lines.line_start() + kMacPrefix.size();
  header.size = lines.position();
  return header;
}

HeaderParse parse_version(LineReader& lines) {
  const std::string_view seen = lines.rest();
  const std::string expected = std::string(kVersionLine) + '\n';
  if (!agrees_with(seen, expected)) {
    // No input at all, or a part such as "age-enc", agrees with the version line and skips this
    // branch. A lone "-" can still become the armor line, so it is not refused yet.
    if (!agrees_with(seen, kArmorBegin)) return HeaderInvalid{"not an age v1 file"};
    if (seen.size() >= kArmorBegin.size()) return HeaderInvalid{"armored age files are not supported"};
    return HeaderIncomplete{};
  }
  if (!lines.next()) return HeaderIncomplete{};
  return Header{};
}

}  // namespace

HeaderParse parse_header(std::span<const std::uint8_t> bytes) {
  LineReader lines(bytes);
  HeaderParse version = parse_version(lines);
  if (!std::holds_alternative<Header>(version)) return version;
  Header header;
  while (true) {
    const auto line = lines.next();
    if (!line) return incomplete_or_too_long(lines);
    if (line->starts_with(kMacPrefix)) return read_mac_line(lines, *line, std::move(header));
    if (!line->starts_with(kStanzaPrefix)) return HeaderInvalid{"malformed header line"};
    Stanza stanza;
    if (auto invalid = read_stanza_line(*line, stanza)) return *invalid;
    if (auto stopped = read_body(lines, stanza)) return *stopped;
    header.stanzas.push_back(std::move(stanza));
  }
}

std::string header_mac_input(const std::vector<Stanza>& stanzas) {
  std::string out = std::string(kVersionLine) + '\n';
  for (const Stanza& stanza : stanzas) {
    out += kStanzaPrefix;
    out += stanza.type;
    for (const std::string& arg : stanza.args) out += ' ' + arg;
    out += '\n';
    const std::string body = base64_encode(stanza.body);
    // Full lines of 64 columns, then a shorter (possibly empty) last one.
    for (std::size_t at = 0;; at += kBodyColumns) {
      // A body of exactly 64 characters gets an empty second line, matching what read_body()
      // requires.
      const std::string_view line = std::string_view(body).substr(std::min(at, body.size()), kBodyColumns);
      out += line;
      out += '\n';
      if (line.size() < kBodyColumns) break;
    }
  }
  out += kMacPrefix;
  return out;
}

Mac32 header_mac(std::span<const std::uint8_t> file_key, std::span<const std::uint8_t> mac_input) {
  // The MAC key is derived under its own label, so the file key is not used directly as the HMAC
  // key.
  const Key32 mac_key = hkdf_sha256(file_key, {}, "header");
  return hmac_sha256(mac_key.span(), mac_input);
}

}  // namespace age
