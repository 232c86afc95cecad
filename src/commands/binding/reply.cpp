/*
 * Builds the replies that carry no value: an error's text as a JSON string, or null for success.
 */
#include "commands/binding/reply.h"

namespace commands {

Reply error_reply(const lib::AppError& error) {
  lib::JsonWriter out;
  out.value(lib::to_string(error));
  return {false, out.take()};
}

Reply make_reply(const lib::Result<void>& result) {
  if (!result) return error_reply(result.error());
  return {true, "null"};
}

}  // namespace commands
