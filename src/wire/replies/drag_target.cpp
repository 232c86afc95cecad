/*
 * Writes a drop target as one flat JSON object; a coordinate that is NaN or infinite comes out as
 * null.
 */
#include "wire/replies/drag_target.h"

namespace wire {

void write_json(lib::JsonWriter& out, const DragTarget& target) {
  out.begin_object();
  out.field("label", target.label);
  out.field("x", target.x);
  out.field("y", target.y);
  out.field("w", target.w);
  out.field("h", target.h);
  out.field("content_x", target.content_x);
  out.field("content_y", target.content_y);
  out.end_object();
}

}  // namespace wire
