#pragma once

#include <string>

#include "lib/json_writer.h"

namespace wire {

// The compact JSON text of a payload or reply record, written once into one
// buffer by the record's write_json.
template <class Record>
std::string to_json_text(const Record& record) {
  lib::JsonWriter out;
  write_json(out, record);
  return out.take();
}

}  // namespace wire
