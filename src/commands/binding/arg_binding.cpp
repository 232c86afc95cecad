/*
 * Looks up command arguments by key and words the errors for bad arguments and missing state; the
 * binding templates in the header build on it.
 */
#include "commands/binding/arg_binding.h"

namespace commands {

lib::AppError invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return lib::AppError::Other{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                              "`: " + std::string(reason)};
}

lib::Result<const nlohmann::json*> find_arg(std::string_view command, std::string_view key, const InvokeBody& body) {
  const auto* json = std::get_if<nlohmann::json>(&body);
  if (json == nullptr) {
    return invalid_args(key, command,
                        "command " + std::string(command) + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  }
  // A JSON body that is not an object has no keys, so the argument counts as absent: an optional
  // one binds to none, a required one is reported missing.
  if (!json->is_object()) return static_cast<const nlohmann::json*>(nullptr);
  const auto it = json->find(key);
  // The pointer leads into `body` and is valid only as long as that is.
  return it == json->end() ? nullptr : &*it;
}

lib::AppError missing_state(std::string_view command, std::string_view parameter) {
  return lib::AppError::Other{"state `" + std::string(parameter) + "` of command `" + std::string(command) +
                              "` is not managed"};
}

}  // namespace commands
