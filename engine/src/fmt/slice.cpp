#include "fmt/slice.h"

namespace tvt::fmt {

void formatSliceU8(log::Line& out, std::string_view bytes) {
  out.append("{ ");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.append(", ");
    out.appendUnsigned(static_cast<uint8_t>(bytes[i]));
  }
  out.append(" }");
}

}  // namespace tvt::fmt
