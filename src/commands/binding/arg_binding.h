#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/binding/invoke_body.h"
#include "wire/decode/decoder.h"
#include "lib/result.h"

// Binding a command's arguments from its request. Every failure is an error
// whose text is the reply the page gets:
// "invalid args `{key}` for command `{command}`: {reason}".
namespace commands {

lib::AppError invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The value under `key`: nullptr when absent, an error for a raw byte body.
lib::Result<const nlohmann::json*> find_arg(std::string_view command, std::string_view key, const InvokeBody& body);

// A shared state object that was never registered; cannot happen once
// start-up has placed them all.
lib::AppError missing_state(std::string_view command, std::string_view parameter);

// A required argument; JSON null under the key counts as present.
template <class T>
lib::Result<T> bind_arg(std::string_view command, std::string_view key, const InvokeBody& body) {
  auto found = find_arg(command, key, body);
  if (!found) return found.error();
  if (found.value() == nullptr) {
    return invalid_args(key, command,
                        "command " + std::string(command) + " missing required key " + std::string(key));
  }
  auto decoded = wire::decode<T>(*found.value());
  if (!decoded) return invalid_args(key, command, lib::to_string(decoded.error()));
  return decoded;
}

// An optional argument: absent or null is none.
template <class T>
lib::Result<std::optional<T>> bind_optional_arg(std::string_view command, std::string_view key,
                                                const InvokeBody& body) {
  auto found = find_arg(command, key, body);
  if (!found) return found.error();
  if (found.value() == nullptr || found.value()->is_null()) return std::optional<T>();
  auto decoded = wire::decode<T>(*found.value());
  if (!decoded) return invalid_args(key, command, lib::to_string(decoded.error()));
  return std::optional<T>(std::move(decoded).value());
}

}  // namespace commands
