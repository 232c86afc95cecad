#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace commands {

// The arguments of one request: a JSON value (an object keyed by the
// command's camelCase argument names) or a raw byte body.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

}  // namespace commands
