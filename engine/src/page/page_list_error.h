// Error values of page list operations that allocate or enlarge pages.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvt {

enum class PageListError : uint8_t {
  OutOfMemory,  // no node, pin or page memory could be had
  OutOfSpace,   // the page's budget is already at its maximum
};

constexpr std::string_view errorName(PageListError error) {
  return error == PageListError::OutOfMemory ? "OutOfMemory" : "OutOfSpace";
}

}  // namespace tvt
