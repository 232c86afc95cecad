// Error values of page memory operations.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvt {

// A page budget is exhausted; the caller lays out a larger page.
enum class PageError : uint8_t { OutOfMemory };

// Failures of the reference-counted sets inside a page.
enum class SetError : uint8_t {
  OutOfMemory,  // the set is full: grow its capacity
  NeedsRehash,  // every id is handed out but many are dead: compact by cloning
};

// Which budget of a destination page ran out while copying cell side data.
enum class CloneError : uint8_t {
  StyleSetOutOfMemory,
  StyleSetNeedsRehash,
  StringAllocOutOfMemory,
  HyperlinkSetOutOfMemory,
  HyperlinkSetNeedsRehash,
  HyperlinkMapOutOfMemory,
  GraphemeMapOutOfMemory,
  GraphemeAllocOutOfMemory,
};

constexpr std::string_view errorName(PageError) { return "OutOfMemory"; }

constexpr std::string_view errorName(SetError error) {
  return error == SetError::OutOfMemory ? "OutOfMemory" : "NeedsRehash";
}

constexpr std::string_view errorName(CloneError error) {
  switch (error) {
    case CloneError::StyleSetOutOfMemory: return "StyleSetOutOfMemory";
    case CloneError::StyleSetNeedsRehash: return "StyleSetNeedsRehash";
    case CloneError::StringAllocOutOfMemory: return "StringAllocOutOfMemory";
    case CloneError::HyperlinkSetOutOfMemory: return "HyperlinkSetOutOfMemory";
    case CloneError::HyperlinkSetNeedsRehash: return "HyperlinkSetNeedsRehash";
    case CloneError::HyperlinkMapOutOfMemory: return "HyperlinkMapOutOfMemory";
    case CloneError::GraphemeMapOutOfMemory: return "GraphemeMapOutOfMemory";
    case CloneError::GraphemeAllocOutOfMemory: return "GraphemeAllocOutOfMemory";
  }
  return "";
}

}  // namespace tvt
