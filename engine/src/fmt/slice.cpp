/*
 * Writes number lists to a log line in decimal, with the separator ahead of each element but the
 * first.
 */
#include "fmt/slice.h"

namespace tvt::fmt {

void formatSliceU8(log::Line& out, std::string_view bytes) {
  out.append("{ ");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.append(", ");
    // Through uint8_t a byte such as 0xFF prints as 255 even where char is signed.
    out.appendUnsigned(static_cast<uint8_t>(bytes[i]));
  }
  out.append(" }");
}

void formatSliceU8(log::Line& out, std::span<const uint8_t> bytes) {
  formatSliceU8(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void formatSliceU16(log::Line& out, std::span<const uint16_t> values) {
  out.append("{ ");
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.append(", ");
    out.appendUnsigned(values[i]);
  }
  out.append(" }");
}

}  // namespace tvt::fmt
