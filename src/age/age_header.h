#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "age/key_derivation.h"

namespace age {

// One recipient stanza: its type and arguments, and its decoded body.
struct Stanza {
  std::string type;
  std::vector<std::string> args;
  std::vector<std::uint8_t> body;
};

struct Header {
  std::vector<Stanza> stanzas;
  Mac32 mac{};
  // The leading bytes of the file the MAC covers: everything up to and
  // including the "---" of the MAC line.
  std::size_t mac_input_size = 0;
  // The whole header, MAC line and its line feed included.
  std::size_t size = 0;
};

// The header's end has not arrived yet.
struct HeaderIncomplete {};
// Why the bytes are not an age header.
struct HeaderInvalid {
  std::string reason;
};

using HeaderParse = std::variant<Header, HeaderIncomplete, HeaderInvalid>;

// Parses the text header at the start of `bytes`, strictly: the exact
// version line, stanza lines of "->" and non-empty arguments of visible
// ASCII, bodies in canonical base64 wrapped at 64 columns whose last line
// is shorter, at least one stanza, and the MAC line. Anything malformed is
// refused as soon as its line is complete.
HeaderParse parse_header(std::span<const std::uint8_t> bytes);

// The header text of `stanzas` up to and including the "---" of the MAC
// line: what the MAC covers.
std::string header_mac_input(const std::vector<Stanza>& stanzas);

// The MAC of a header, keyed from the file key.
Mac32 header_mac(std::span<const std::uint8_t> file_key, std::span<const std::uint8_t> mac_input);

}  // namespace age
