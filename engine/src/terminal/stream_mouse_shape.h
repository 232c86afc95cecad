// The pointer shapes OSC 22 can ask for, by their CSS keyword or the X
// cursor theme's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvt::mouse_shape {

// The stored shape value (0 default ... 33 zoom out), or nothing for a name
// that is not in the table. Names match exactly.
std::optional<uint32_t> fromString(std::string_view name);

}  // namespace tvt::mouse_shape
