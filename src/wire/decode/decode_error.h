#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/app_error.h"

// Messages of failed decodes, in the JSON reader's usual forms ("invalid type:
// {found}, expected {what}", "missing field `{}`", ...). The found value is
// described by its kind; the text of a string is never quoted, since a wire
// record may carry a password.
namespace wire {

std::string describe_found(const nlohmann::json& found);

lib::AppError invalid_type(const nlohmann::json& found, std::string_view expected);
lib::AppError invalid_value(const nlohmann::json& found, std::string_view expected);
lib::AppError invalid_length(std::size_t length, std::string_view expected);
lib::AppError missing_field(std::string_view name);

// "unknown variant `{}`, expected {}" listing `variants` in order; with
// `quote_name` false the rejected name is left out of the text.
lib::AppError unknown_variant(std::string_view name, std::initializer_list<std::string_view> variants,
                              bool quote_name = true);

}  // namespace wire
