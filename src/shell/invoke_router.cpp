/*
 * Sends each command call either to the dispatcher or, for names with the plugin prefix, to a
 * registered plugin. Plugin calls must pass the allow-list for the calling window first;
 * dispatcher calls do not consult it here. Calls that cannot be routed are answered with a
 * failure.
 */
#include "shell/invoke_router.h"

namespace shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Arguments of the wrong shape surface as JSON type errors; they fail the
// call instead of unwinding into the event loop.
template <typename F>
void guarded(const CommandCall& call, const Reply& reply, F&& body) {
  // Covers only JSON exceptions thrown while body runs; other exception types, and work it leaves
  // for later, pass outside this handler.
  try {
    body();
  } catch (const nlohmann::json::exception& e) {
    reply.fail("invalid arguments for " + call.name + ": " + e.what());
  }
}

}  // namespace

void InvokeRouter::add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

void InvokeRouter::set_dispatcher(std::unique_ptr<CommandDispatcher> dispatcher) {
  dispatcher_ = std::move(dispatcher);
}

Plugin* InvokeRouter::find_plugin(std::string_view name) const {
  for (const auto& p : plugins_) {
    if (p->name() == name) return p.get();
  }
  return nullptr;
}

void InvokeRouter::route(const CommandCall& call, Reply reply) {
  const std::string_view name = call.name;
  if (!name.starts_with(kPluginPrefix)) {
    if (!dispatcher_) {
      reply.fail("unknown command " + call.name);
      return;
    }
    guarded(call, reply, [&] { dispatcher_->dispatch(call, reply); });
    return;
  }
  if (!allow_list_.allows(name, call.window_label)) {
    reply.fail(call.name + " is not allowed in window \"" + call.window_label + "\"");
    return;
  }
  // For "plugin:store|get" the bar is at 12, so the plugin name is the 5 characters from 7,
  // "store", and the plugin receives "get". The prefix holds no bar, so the subtraction cannot
  // underflow.
  const auto bar = name.find('|');
  Plugin* plugin = bar == std::string_view::npos
                       ? nullptr
                       : find_plugin(name.substr(kPluginPrefix.size(), bar - kPluginPrefix.size()));
  if (!plugin) {
    reply.fail(call.name + " is not available");
    return;
  }
  guarded(call, reply, [&] { plugin->invoke(name.substr(bar + 1), call, reply); });
}

}  // namespace shell
