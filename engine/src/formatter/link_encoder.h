// HTML links of hyperlinked cells. Any program can store any URI with a
// cell, so only URIs of the schemes a reader may follow safely become links.
#pragma once

#include <cstdint>
#include <span>

#include "formatter/format.h"
#include "formatter/sink.h"

namespace tvt::formatter {

// The URI begins with http:, https:, ftp:, file: or mailto: (any case).
bool linkTargetAllowed(std::span<const uint8_t> uri);
// The opening a tag with the URI as its href: HTML escapes for the special
// characters, percent-encoding for controls, spaces and bytes above 0x7F.
Expected<void, FormatError> writeLinkOpen(Format format, Sink& sink, std::span<const uint8_t> uri);
Expected<void, FormatError> writeLinkClose(Format format, Sink& sink);

}  // namespace tvt::formatter
