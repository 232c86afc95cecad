/*
 * Matches JSON array elements to a statement's "$k" parameters by name, converting each to a
 * bindable value on the way. A first pass binds and marks the parameters it finds, and a second
 * reports the first one left unmarked. An error can leave earlier parameters already bound.
 */
#include "db/positional_binding.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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
      // The cast below would turn 9223372036854775808, one past the largest signed value, into a
      // negative number.
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return database_error("the value for " + name + " does not fit a 64-bit integer");
      }
      return BindValue(static_cast<std::int64_t>(number));
    }
    case nlohmann::json::value_t::number_float: return BindValue(value.get<double>());
    // The view points into the JSON string itself, so no temporary copy is left dangling when this
    // returns.
    case nlohmann::json::value_t::string: return BindValue(std::string_view(value.get_ref<const std::string&>()));
    default:
      return database_error("the value for " + name + " is a JSON " + value.type_name() + ", which cannot be bound");
  }
}

}  // namespace

lib::Result<void> bind_positional(SqliteStatement& statement, const nlohmann::json& values) {
  if (!values.is_array()) {
    return database_error("statement values must be a JSON array");
  }
  // SQLite numbers parameters from 1, so slot 0 stays unused.
  std::vector<bool> bound(static_cast<std::size_t>(statement.parameter_count()) + 1, false);
  for (std::size_t k = 1; k <= values.size(); ++k) {
    // Appended: GCC 12 at -O3 takes `"$" + std::to_string(k)` for an
    // overlapping copy (-Wrestrict).
    std::string name(1, '$');
    name += std::to_string(k);
    // Indexes follow first appearance: in "VALUES ($2, $1)" the name $2 has index 1, so k cannot
    // serve as the index.
    int index = statement.parameter_index(name);
    if (index == 0) {
      continue;
    }
    auto value = bind_value_of(values[k - 1], name);
    if (!value) {
      return value.error();
    }
    if (auto done = statement.bind_at(index, value.value()); !done) {
      return done;
    }
    bound[static_cast<std::size_t>(index)] = true;
  }
  // With "$1, $3" and two values, $3 is still unmarked here and is reported.
  for (int index = 1; index <= statement.parameter_count(); ++index) {
    if (!bound[static_cast<std::size_t>(index)]) {
      return database_error("statement parameter " + statement.parameter_name(index) + " has no value");
    }
  }
  return {};
}

}  // namespace db
