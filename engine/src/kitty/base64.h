// Standard-alphabet base64 decoding of graphics payloads. ASCII white space
// (space, tab, line feed, form feed, carriage return) is skipped anywhere;
// padding may be left out, but when present it must complete the last
// quantum; a lone trailing character is an error; unused bits of the last
// quantum are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tvt::kitty {

// Decodes in place (the output never outruns the input) and returns the
// decoded length, or nothing when the text is not valid base64.
std::optional<size_t> decodeBase64InPlace(uint8_t* text, size_t len);

}  // namespace tvt::kitty
