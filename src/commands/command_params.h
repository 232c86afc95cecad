#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "commands/binding/arg_binding.h"
#include "commands/command_call.h"

// The parameters a command declares, bound in the order given: the first
// one that fails is the reply, and the body never runs.
//
//   return with_params(call, [](std::string repo) { ... },
//                      Arg<std::string>{"repo"});
namespace commands {

template <class T>
struct Arg {
  std::string_view key;
  using Value = T;
  lib::Result<T> bind(const CommandCall& call) const { return bind_arg<T>(call.name, key, call.body); }
};

template <class T>
struct OptionalArg {
  std::string_view key;
  using Value = std::optional<T>;
  lib::Result<Value> bind(const CommandCall& call) const { return bind_optional_arg<T>(call.name, key, call.body); }
};

// A shared state object, looked up in AppState; `parameter` names it in the
// missing-state error.
template <auto Slot>
struct State {
  std::string_view parameter;
  using Value = std::remove_cvref_t<decltype(std::declval<AppState>().*Slot)>;
  lib::Result<Value> bind(const CommandCall& call) const {
    const Value& slot = call.state.*Slot;
    if (!slot) return missing_state(call.name, parameter);
    return slot;
  }
};

// The calling window's label.
struct Window {
  using Value = std::string;
  lib::Result<std::string> bind(const CommandCall& call) const;
};

template <class Body, class Bound>
Reply bind_in_order(const CommandCall&, Body& body, Bound& bound) {
  return std::apply(body, std::move(bound));
}

template <class Body, class Bound, class Param, class... Rest>
Reply bind_in_order(const CommandCall& call, Body& body, Bound& bound, const Param& param, const Rest&... rest) {
  auto value = param.bind(call);
  if (!value) return error_reply(value.error());
  auto next = std::tuple_cat(std::move(bound), std::tuple<typename Param::Value>(std::move(value).value()));
  return bind_in_order(call, body, next, rest...);
}

template <class Body, class... Params>
Reply with_params(const CommandCall& call, Body body, const Params&... params) {
  std::tuple<> none;
  return bind_in_order(call, body, none, params...);
}

}  // namespace commands
