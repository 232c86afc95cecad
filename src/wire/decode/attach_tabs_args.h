#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/decode/decoder.h"

namespace wire {

// Tabs to move into a window, with page data echoed in "window:tabs_attached".
struct AttachTabsArgs {
  std::vector<std::uint64_t> tab_ids;
  std::string target_label;
  nlohmann::json payload;  // any JSON value, null included

  friend bool operator==(const AttachTabsArgs&, const AttachTabsArgs&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::AttachTabsArgs> {
  static lib::Result<AttachTabsArgs> decode(const Json& value);
};
