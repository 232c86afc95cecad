/*
 * Writes a tab as a flat JSON object for replies and events alike; a tab without a host gets null
 * for both host fields.
 */
#include "wire/replies/tab_info.h"

namespace wire {

void write_json(lib::JsonWriter& out, const TabInfo& tab) {
  out.begin_object();
  out.field("id", tab.id);
  out.field("title", tab.title);
  out.field("kind", tab.kind == TabInfo::Kind::Ssh ? "ssh" : "terminal");
  out.field("host_id", tab.host_id);
  out.field("host_label", tab.host_label);
  out.field("disable_sftp", tab.disable_sftp);
  out.field("disable_ssh", tab.disable_ssh);
  out.end_object();
}

}  // namespace wire
