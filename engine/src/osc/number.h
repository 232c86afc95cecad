// Decimal numbers in OSC payloads: digits with "_" allowed between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvt::osc {

// One or more digits, "_" neither first nor last; fails above max.
std::optional<uint64_t> parseUnsigned(std::string_view text, uint64_t max);

// As parseUnsigned with an optional leading "+"; a leading "-" is accepted
// only before a value of zero.
std::optional<uint64_t> parseSigned(std::string_view text, uint64_t max);

}  // namespace tvt::osc
