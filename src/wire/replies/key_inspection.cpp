/*
 * Writes the verdict as a flat JSON object; error is null when the record holds none.
 */
#include "wire/replies/key_inspection.h"

namespace wire {

void write_json(lib::JsonWriter& out, const KeyInspection& inspection) {
  out.begin_object();
  out.field("valid", inspection.valid);
  out.field("encrypted", inspection.encrypted);
  out.field("error", inspection.error);
  out.end_object();
}

}  // namespace wire
