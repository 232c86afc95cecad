/*
 * Checks a number against a range, both ends included, and words the error message when it falls
 * outside.
 */
#include "config/number_ranges.h"

#include <cmath>
#include <sstream>

namespace config {
namespace {

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

std::optional<std::string> out_of_range(std::string_view key, double value, NumberRange range) {
  // NaN compares false with everything, so it fails this test and reaches the message.
  if (value >= range.min && value <= range.max) return std::nullopt;
  return "invalid value " + number_text(value) + " for `" + std::string(key) + "`: expected a number from " +
         number_text(range.min) + " to " + number_text(range.max);
}

}  // namespace config
