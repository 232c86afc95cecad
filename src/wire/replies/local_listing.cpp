/*
 * Writes local directory entries, listings and drives as JSON objects, a listing calling the entry
 * overload for each of its entries.
 */
#include "wire/replies/local_listing.h"

namespace wire {

void write_json(lib::JsonWriter& out, const LocalEntry& entry) {
  out.begin_object();
  out.field("name", entry.name);
  out.field("path", entry.path);
  out.field("is_dir", entry.is_dir);
  out.field("is_symlink", entry.is_symlink);
  out.field("size", entry.size);
  out.field("mtime", entry.mtime);
  // Null when absent, as is mtime, so an entry has the same seven keys in every case.
  out.field("created", entry.created);
  out.end_object();
}

void write_json(lib::JsonWriter& out, const LocalListing& listing) {
  out.begin_object();
  out.field("path", listing.path);
  out.field("parent", listing.parent);
  out.key("entries");
  out.begin_array();
  for (const auto& entry : listing.entries) write_json(out, entry);
  out.end_array();
  out.end_object();
}

void write_json(lib::JsonWriter& out, const LocalDrive& drive) {
  out.begin_object();
  out.field("name", drive.name);
  out.field("path", drive.path);
  out.end_object();
}

}  // namespace wire
