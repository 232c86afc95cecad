#pragma once

#include "config/config.h"
#include "lib/json_writer.h"

namespace config {

// The JSON form of get_config and default_terminal_config: the nine keys in
// field order, shell null when none, startup_view as its name.
void write_json(lib::JsonWriter& out, const Config& config);
void write_json(lib::JsonWriter& out, const Theme& theme);
void write_json(lib::JsonWriter& out, const UiPrefs& ui);

}  // namespace config
