#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ownership/ownership_store.h"

namespace ownership {

// Sends an event to one window; fails when it cannot be delivered.
using EmitTo = std::function<lib::Result<void>(const std::string& label, const std::string& event,
                                               const nlohmann::json& payload)>;

// Moves the tabs into the target window in one step, tells the target's page
// with "window:tabs_attached", and puts every tab back when it cannot be
// told. The moved tabs in the order given.
lib::Result<std::vector<wire::TabInfo>> attach_tabs(const WithLockedTabs& with_lock, const EmitTo& emit_to,
                                                        const std::vector<std::uint64_t>& tab_ids,
                                                        const std::string& target_label,
                                                        const nlohmann::json& payload);

}  // namespace ownership
