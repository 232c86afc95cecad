/*
 * Writes a process as a JSON object whose name is null when absent.
 */
#include "wire/replies/foreground_process.h"

namespace wire {

void write_json(lib::JsonWriter& out, const ForegroundProcess& process) {
  out.begin_object();
  out.field("pid", process.pid);
  out.field("name", process.name);
  out.end_object();
}

}  // namespace wire
