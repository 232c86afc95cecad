/*
 * Both list functions share one template, which writes the separator before each element except
 * the first, so an empty span yields just the braces and their spaces.
 */
#include "format/number_list.h"

namespace tvt::fmt {

namespace {

template <typename T>
void formatList(log::Line& out, std::span<const T> values) {
  out.append("{ ");
  for (size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out.append(", ");
    out.appendUnsigned(values[i]);
  }
  out.append(" }");
}

}  // namespace

void formatSliceU8(log::Line& out, std::span<const uint8_t> values) { formatList(out, values); }

void formatSliceU16(log::Line& out, std::span<const uint16_t> values) { formatList(out, values); }

}  // namespace tvt::fmt
