/*
 * Carries a tab from its start data to its exit event. spawn_tab_thread moves that data to a
 * detached thread running tab_main_thread, which calls run_tab to start the writer thread, create
 * the engine and drive the loop. Errors and exceptions there are logged and leave the status at
 * -1. The exit event goes out after the scope that owns the tab's parts has closed.
 */
#include "tab/tab_thread.h"

#include <exception>
#include <limits>

#include "wire/events/event_names.h"
#include "wire/events/terminal_events.h"
#include "lib/diagnostic_log.h"
#include "tab/channel_writer.h"
#include "tab/detached_thread.h"
#include "tab/pty_threads.h"
#include "tab/tab_loop.h"

namespace tab {

namespace {

constexpr std::uint64_t SCROLLBACK_BYTES_PER_LINE = 2048;

// The local writer is dereferenced unchecked and its slot then emptied, so this may be called once
// per backend.
std::shared_ptr<ByteSink> take_sink(TabBackend& backend) {
  if (auto* local = std::get_if<LocalBackend>(&backend)) {
    auto sink = std::make_shared<PtyByteSink>(std::move(*local->writer));
    local->writer.reset();
    return sink;
  }
  return std::make_shared<ChannelWriter>(std::get<SshBackend>(backend).input);
}

void report_exit(TabRegistry& registry, EventEmitter& emitter, std::uint64_t id, std::int32_t status) {
  lib::JsonWriter json;
  wire::write_json(json, wire::TerminalExitEvent{id, status});
  if (const auto label = registry.window_of(id)) {
    (void)emitter.emit_to(*label, wire::events::TERMINAL_EXIT, json.take());
  } else {
    (void)emitter.emit_all(wire::events::TERMINAL_EXIT, json.take());
  }
}

}  // namespace

std::uint64_t max_scrollback_bytes(std::uint64_t scrollback_lines) {
  // 2^53 lines × 2^11 bytes would be 2^64 and wrap to 0, so such counts give the largest value
  // instead. Below that, 10,000 lines give 20,480,000 bytes.
  if (scrollback_lines >= (std::uint64_t{1} << 53)) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t bytes = scrollback_lines * SCROLLBACK_BYTES_PER_LINE;
  // Zero lines become 1 byte, so the engine is not handed a limit of 0.
  return bytes == 0 ? 1 : bytes;
}

lib::Result<void> spawn_tab_thread(TabStart start) {
  // The id must be read before start is moved from.
  const std::string name = tab_thread_name(start.id, "main");
  // The shared_ptr keeps the lambda copyable; its body empties the TabStart, so it can run only
  // once.
  auto shared = std::make_shared<TabStart>(std::move(start));
  return start_detached_thread(name, [shared] { tab_main_thread(std::move(*shared)); }, "spawn tab thread");
}

lib::Result<std::int32_t> run_tab(TabStart& start) {
  auto [queue, queue_receiver] = bounded<Bytes>(WRITER_QUEUE_CAPACITY);
  auto writer_started = start_detached_thread(
      tab_thread_name(start.id, "writer"),
      [receiver = std::move(queue_receiver), sink = take_sink(start.backend)] { pty_writer_thread(receiver, sink); },
      "spawn writer thread");
  if (!writer_started) return writer_started.error();
  auto engine = start.services.engine_factory(start.cols, start.rows, max_scrollback_bytes(start.scrollback_lines));
  if (!engine.ok()) return lib::AppError::Engine{engine.error()};
  TabLoop loop(start, std::move(engine.value()), std::move(queue));
  if (auto prepared = loop.prepare(); !prepared) return prepared.error();
  return loop.run();
}

void tab_main_thread(TabStart given) {
  // These copies outlive the move of given below and serve the exit report.
  const std::shared_ptr<TabRegistry> registry = given.registry;
  const std::shared_ptr<EventEmitter> emitter = given.services.emitter;
  const std::uint64_t id = given.id;
  std::int32_t status = -1;
  {
    // Everything the tab owns (engine, far end, receivers) goes at the end
    // of this scope, before the page hears of the end.
    TabStart start = std::move(given);
    // An exception that left a thread's function would end the whole process.
    try {
      auto result = run_tab(start);
      if (result) {
        status = result.value();
      } else {
        lib::log_line("[tab " + std::to_string(id) + "] crashed: " + lib::to_string(result.error()));
      }
    } catch (...) {
      lib::log_line("[tab " + std::to_string(id) + "] panicked \u2014 tab thread terminated");
    }
  }
  report_exit(*registry, *emitter, id, status);
}

}  // namespace tab
