/*
 * Turns window commands into calls on the window_pool and ownership functions that do the work.
 * Each handler gives with_params a body and a list of extractors, and the extracted values become
 * the body's arguments in that order. The bodies share one WindowServices, whose context holds the
 * tab registry, and make_reply turns their lib::Result into the Reply. Commands by which a window
 * names itself first compare that label with the calling window.
 */
#include "commands/window_commands.h"

#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "wire/decode/attach_tabs_args.h"
#include "wire/decode/tear_off_window_args.h"
#include "ownership/registry_tabs.h"
#include "window_pool/drag_targets.h"
#include "window_pool/window_events.h"
#include "window_pool/window_operations.h"
#include "window_pool/window_pool.h"

namespace commands {
namespace {

using Services = std::shared_ptr<WindowServices>;
// Comes first in each handler's extractor list, matching the Services parameter that opens each
// body.
const State<&AppState::windows> kWindows{"windows"};

// The predicate captures the registry handle rather than `s`, so it does not depend on that
// reference staying valid.
window_pool::InUse in_use(const WindowServices& s) {
  return [registry = s.context.registry](const std::string& label) { return registry->is_open_window_in_use(label); };
}

}  // namespace

// `caller` is the window the call came from, `label` the one it names. If main names window-1, the
// call ends in an error before the registry is touched.
Reply handle_bootstrap_window(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const std::string& caller, const std::string& label) {
        if (auto own = window_pool::check_own_window(caller, label); !own) return error_reply(own.error());
        return make_reply(lib::Result(window_pool::bootstrap_window(*s->context.registry, label)));
      },
      kWindows, Window{}, Arg<std::string>{"label"});
}

Reply handle_tear_off_window(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const wire::TearOffWindowArgs& a) {
        // The braces fill by position, so the order x, y, width, height matters. The reply carries
        // the label of the window that was used, such as "window-1".
        return make_reply(window_pool::tear_off_window(s->context, {a.screen_x, a.screen_y, a.width, a.height}));
      },
      kWindows, Arg<wire::TearOffWindowArgs>{"args"});
}

// A target that is still a reserve or already closing is refused as not available. The payload
// goes on to the target window through emit_to.
Reply handle_attach_tabs(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const wire::AttachTabsArgs& a) {
        return make_reply(ownership::attach_tabs(ownership::registry_tabs(s->context.registry), s->emit_to, a.tab_ids,
                                                 a.target_label, a.payload));
      },
      kWindows, Arg<wire::AttachTabsArgs>{"args"});
}

Reply handle_window_drag_targets(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const std::string& exclude) {
        const auto order = s->context.focus_order->snapshot();
        return make_reply(lib::Result(window_pool::drag_targets(s->queries->frames(), exclude, in_use(*s), order)));
      },
      kWindows, Arg<std::string>{"exclude"});
}

Reply handle_window_at_screen_point(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, double x, double y, const std::string& exclude) {
        return make_reply(lib::Result(window_pool::window_at_point(s->queries->frames(), x, y, exclude, in_use(*s))));
      },
      kWindows, Arg<double>{"x"}, Arg<double>{"y"}, Arg<std::string>{"exclude"});
}

Reply handle_open_new_window(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s) {
        // nullopt asks for a window without a panel; handle_open_panel_window makes the same call
        // with a PanelSpec.
        window_pool::activate_blank_window(s->context, std::nullopt);
        return make_reply(lib::Result<void>());
      },
      kWindows);
}

Reply handle_open_panel_window(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const std::string& kind, const std::optional<nlohmann::json>& desc,
         const std::optional<std::string>& title) {
        // A missing desc becomes JSON null, while a missing title stays an empty optional.
        window_pool::activate_blank_window(s->context, window_pool::PanelSpec{kind, desc.value_or(nullptr), title});
        return make_reply(lib::Result<void>());
      },
      kWindows, Arg<std::string>{"kind"}, OptionalArg<nlohmann::json>{"desc"}, OptionalArg<std::string>{"title"});
}

Reply handle_prepare_window_close(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const std::string& caller, const std::string& label) {
        if (auto own = window_pool::check_own_window(caller, label); !own) return error_reply(own.error());
        // Once marked, the window takes no more tabs and its own tabs lose their render target,
        // though they keep running until closed.
        return make_reply(s->context.registry->mark_window_closing(label));
      },
      kWindows, Window{}, Arg<std::string>{"label"});
}

// The label passed on has to be the caller's own, so one window cannot start the update on behalf
// of another.
Reply handle_prepare_for_update(const CommandCall& call) {
  return with_params(
      call,
      [](const Services& s, const std::string& caller, const std::string& current) {
        if (auto own = window_pool::check_own_window(caller, current); !own) return error_reply(own.error());
        window_pool::prepare_for_update(s->context, current);
        return make_reply(lib::Result<void>());
      },
      kWindows, Window{}, Arg<std::string>{"currentLabel"});
}

}  // namespace commands
