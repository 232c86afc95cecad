#pragma once

#include <utility>

#include "commands/command_params.h"

namespace commands {

// Binds an asynchronous command's parameters, then hands `start` the reply
// sender and the values so that it can answer later. A binding failure is
// answered at once.
template <class Start, class... Params>
void with_async_params(const CommandCall& call, ReplySender& reply, Start start, const Params&... params) {
  Reply refused = with_params(
      call,
      [&](auto&&... bound) {
        start(std::move(reply), std::forward<decltype(bound)>(bound)...);
        return Reply{true, ""};
      },
      params...);
  if (!refused.ok) reply(std::move(refused));
}

}  // namespace commands
