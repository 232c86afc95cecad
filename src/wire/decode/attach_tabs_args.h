#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/wire/decoder.h"

namespace commands {

// Tabs to move into a window, with page data echoed in "window:tabs_attached".
struct AttachTabsArgs {
  std::vector<std::uint64_t> tab_ids;
  std::string target_label;
  nlohmann::json payload;  // any JSON value, null included

  friend bool operator==(const AttachTabsArgs&, const AttachTabsArgs&) = default;
};

}  // namespace commands

template <>
struct commands::wire::Decoder<commands::AttachTabsArgs> {
  static lib::Result<AttachTabsArgs> decode(const Json& value);
};
