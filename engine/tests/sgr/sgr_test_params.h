// Parameter lists written as a program would send them: "38:2:10:20:30;1".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tvt::testing {

struct SgrParams {
  std::vector<uint16_t> values;
  uint32_t colons = 0;  // bit i: value i was followed by ':'
};

// A trailing separator ends the last value, as the VT parser does; an empty
// text is an empty list.
inline SgrParams parseSgrParams(std::string_view text) {
  SgrParams out;
  if (text.empty()) return out;
  uint16_t acc = 0;
  bool pending = false;
  for (const char c : text) {
    if (c == ':' || c == ';') {
      if (c == ':' && out.values.size() < 32) out.colons |= uint32_t{1} << out.values.size();
      out.values.push_back(acc);
      acc = 0;
      pending = false;
      continue;
    }
    acc = static_cast<uint16_t>(acc * 10 + (c - '0'));
    pending = true;
  }
  if (pending) out.values.push_back(acc);
  return out;
}

}  // namespace tvt::testing
