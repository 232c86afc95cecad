#include "db/positional_binding.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite_error.h"

namespace db {
namespace {

lib::Result<BindValue> bind_value_of(const nlohmann::json& value, const std::string& name) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return BindValue(nullptr);
    case nlohmann::json::value_t::boolean: return BindValue(std::int64_t{value.get<bool>() ? 1 : 0});
    case nlohmann::json::value_t::number_integer: return BindValue(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return database_error("the value for " + name + " does not fit a 64-bit integer");
      }
      return BindValue(static_cast<std::int64_t>(number));
    }
    case nlohmann::json::value_t::number_float: return BindValue(value.get<double>());
    case nlohmann::json::value_t::string: return BindValue(std::string_view(value.get_ref<const std::string&>()));
    default:
      return database_error("the value for " + name + " is a JSON " + value.type_name() + ", which cannot be bound");
  }
}

// k for a parameter named "$k" (k written without leading zeros), else none.
std::optional<std::size_t> value_number(std::string_view name) {
  constexpr std::size_t kMostDigits = 9;
  if (name.size() < 2 || name.size() > 1 + kMostDigits || name[0] != '$' || name[1] == '0') return std::nullopt;
  std::size_t number = 0;
  for (char digit : name.substr(1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(digit - '0');
  }
  return number;
}

}  // namespace

lib::Result<void> bind_positional(SqliteStatement& statement, const nlohmann::json& values) {
  if (!values.is_array()) {
    return database_error("statement values must be a JSON array");
  }
  // Each parameter's number is read from its own name: looking every "$k" up
  // by name walks the statement's names once per value.
  for (int index = 1; index <= statement.parameter_count(); ++index) {
    const std::string name = statement.parameter_name(index);
    const std::optional<std::size_t> number = value_number(name);
    if (!number || *number > values.size()) {
      return database_error("statement parameter " + name + " has no value");
    }
    auto value = bind_value_of(values[*number - 1], name);
    if (!value) {
      return value.error();
    }
    if (auto done = statement.bind_at(index, value.value()); !done) {
      return done;
    }
  }
  return {};
}

}  // namespace db
