// Names of system errors for the graphics log lines.
#pragma once

#include <string_view>

namespace tvt::kitty {

std::string_view errnoName(int error);

}  // namespace tvt::kitty
