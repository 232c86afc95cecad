/*
 * Adapts the registry's locked view to the LockedTabs interface by forwarding each call, so code
 * such as attach_tabs need not know the registry.
 */
#include "ownership/registry_tabs.h"

namespace ownership {
namespace {

class RegistryTabs final : public LockedTabs {
 public:
  explicit RegistryTabs(tab::TabRegistry::Locked& locked) : locked_(locked) {}

  std::optional<tab::WindowEntry> window(const std::string& label) override { return locked_.window(label); }
  std::optional<std::string> owner(std::uint64_t id) override { return locked_.owner(id); }
  void move(std::uint64_t id, const std::string& label) override { locked_.move(id, label); }
  wire::TabInfo info(std::uint64_t id) override { return locked_.info(id); }

 private:
  tab::TabRegistry::Locked& locked_;
};

}  // namespace

WithLockedTabs registry_tabs(std::shared_ptr<tab::TabRegistry> registry) {
  // The closure shares ownership of the registry, so it stays valid after the caller drops its
  // pointer.
  return [registry = std::move(registry)](const std::function<void(LockedTabs&)>& section) {
    registry->with_lock([&](tab::TabRegistry::Locked& locked) {
      // The adapter lives only for this call, so a section must not keep a reference to it.
      RegistryTabs tabs(locked);
      section(tabs);
    });
  };
}

}  // namespace ownership
