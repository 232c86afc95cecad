/*
 * Validates the whole request, moves the tabs and collects their new descriptions within one lock
 * section, then emits the event after the lock is released. A failed emit opens a second lock
 * section that returns tabs to the owners recorded during the first. Other threads can therefore
 * act between the move and the put-back.
 */
#include "ownership/attach_tabs.h"

#include <utility>

#include "lib/json_writer.h"

namespace ownership {
namespace {

struct PreviousOwner {
  std::uint64_t id;
  std::string label;
};

bool available(const std::optional<tab::WindowEntry>& entry) {
  return entry && entry->life == tab::WindowLife::Open && entry->role == tab::WindowRole::InUse;
}

// An empty id list passes once the target is available; otherwise the first unknown id in list
// order is the one reported.
lib::Result<void> check(LockedTabs& tabs, const std::vector<std::uint64_t>& ids, const std::string& target) {
  if (!available(tabs.window(target))) return lib::AppError::WindowUnavailable{target};
  for (std::uint64_t id : ids) {
    if (!tabs.owner(id)) return lib::AppError::UnknownTab{id};
  }
  return {};
}

nlohmann::json attached_event(const std::vector<wire::TabInfo>& infos, const nlohmann::json& payload) {
  lib::JsonWriter out;
  out.begin_array();
  for (const auto& info : infos) wire::write_json(out, info);
  out.end_array();
  return {{"tabs", nlohmann::json::parse(out.text())}, {"payload", payload}};
}

}  // namespace

lib::Result<std::vector<wire::TabInfo>> attach_tabs(const WithLockedTabs& with_lock, const EmitTo& emit_to,
                                                        const std::vector<std::uint64_t>& tab_ids,
                                                        const std::string& target_label,
                                                        const nlohmann::json& payload) {
  lib::Result<void> checked;
  std::vector<PreviousOwner> previous;
  std::vector<wire::TabInfo> moved;
  with_lock([&](LockedTabs& tabs) {
    checked = check(tabs, tab_ids, target_label);
    if (!checked) return;
    for (std::uint64_t id : tab_ids) {
      // The dereference relies on check() having found this owner under the same lock, and the
      // label must be saved before move() replaces it.
      previous.push_back({id, *tabs.owner(id)});
      tabs.move(id, target_label);
      moved.push_back(tabs.info(id));
    }
  });
  if (!checked) return checked.error();
  const auto emitted = emit_to(target_label, "window:tabs_attached", attached_event(moved, payload));
  if (emitted) return moved;
  with_lock([&](LockedTabs& tabs) {
    for (const PreviousOwner& p : previous) {
      // The tab may have gone between the two sections, so its existence is tested again.
      if (tabs.owner(p.id)) tabs.move(p.id, p.label);
    }
  });
  return lib::AppError::Other{lib::to_string(emitted.error())};
}

}  // namespace ownership
