/*
 * Writes a remote entry as a flat JSON object; an absent mtime or mode is written as null, not
 * left out.
 */
#include "wire/replies/sftp_entry.h"

namespace wire {

void write_json(lib::JsonWriter& out, const SftpEntry& entry) {
  out.begin_object();
  out.field("name", entry.name);
  out.field("path", entry.path);
  out.field("is_dir", entry.is_dir);
  out.field("is_symlink", entry.is_symlink);
  out.field("size", entry.size);
  out.field("mtime", entry.mtime);
  out.field("mode", entry.mode);
  out.end_object();
}

}  // namespace wire
