#pragma once

#include <string>

#include "lib/json_writer.h"

namespace wire {

// Another live window as a drop target for a dragged tab: its frame and the
// offset of its web content.
struct DragTarget {
  std::string label;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double content_x = 0;
  double content_y = 0;
};

void write_json(lib::JsonWriter& out, const DragTarget& target);

}  // namespace wire
