#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/json_writer.h"
#include "lib/result.h"
#include "lib/text_beside.h"

// Turning a command body's result into the reply the page receives.
namespace commands {

// `json` is the reply body: the success value, or the error text as a JSON
// string, with which the page's pending call is rejected.
struct Reply {
  bool ok = false;
  std::string json;
  std::optional<lib::TextBeside> beside = std::nullopt;
};

template <class T>
concept WritesJson = requires(lib::JsonWriter& out, const T& value) { write_json(out, value); };

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Records through their write_json, lists as arrays, absent values as null,
// and plain values as themselves.
template <class T>
void write_reply_value(lib::JsonWriter& out, const T& value) {
  if constexpr (WritesJson<T>) {
    write_json(out, value);
  } else if constexpr (IsVector<T>::value) {
    out.begin_array();
    for (const auto& item : value) write_reply_value(out, item);
    out.end_array();
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      write_reply_value(out, *value);
    } else {
      out.null();
    }
  } else {
    out.value(value);
  }
}

Reply error_reply(const lib::AppError& error);

template <class T>
Reply make_reply(const lib::Result<T>& result) {
  if (!result) return error_reply(result.error());
  lib::JsonWriter out;
  write_reply_value(out, result.value());
  return {true, out.take()};
}

// A body that only acts answers null.
Reply make_reply(const lib::Result<void>& result);

}  // namespace commands
