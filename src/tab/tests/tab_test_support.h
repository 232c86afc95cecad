#pragma once

// A recording stand-in for the windows, and helpers to start real tabs on
// the real engine.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/shared_config.h"
#include "lib/tests/test_env.h"
#include "tab/event_emitter.h"
#include "tab/binding_tab_engine.h"
#include "tab/tab_registry.h"
#include "tab/tab_services.h"

namespace tab::testing {

struct RecordedEvent {
  std::optional<std::string> label;  // none: sent to every window
  std::string name;
  nlohmann::ordered_json payload;
};

class RecordingEmitter final : public EventEmitter {
 public:
  // Called for every event as it is recorded (outside the lock).
  std::function<void(const RecordedEvent&)> on_event;

  lib::Result<void> emit_to(std::string_view label, std::string_view event, std::string payload) override {
    record({std::string(label), std::string(event), nlohmann::ordered_json::parse(payload)});
    return {};
  }
  lib::Result<void> emit_all(std::string_view event, std::string payload) override {
    record({std::nullopt, std::string(event), nlohmann::ordered_json::parse(payload)});
    return {};
  }

  // Waits (generously) for an event that satisfies `match`, looking at the
  // ones already recorded first.
  std::optional<RecordedEvent> wait_for(const std::function<bool(const RecordedEvent&)>& match,
                                        std::chrono::seconds limit = lib::testing::kProgressWait) {
    std::unique_lock lock(mutex_);
    std::optional<RecordedEvent> found;
    cv_.wait_for(lock, limit, [&] {
      for (const auto& e : events_) {
        if (match(e)) {
          found = e;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::vector<RecordedEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void record(RecordedEvent event) {
    if (on_event) on_event(event);
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
};

// The rows of a "terminal:render" payload as text (cells' first code
// points; ASCII is enough for these tests), trailing blanks removed.
inline std::vector<std::string> frame_rows(const nlohmann::ordered_json& frame) {
  std::vector<std::string> rows;
  const std::size_t cols = frame["cols"];
  const auto& cells = frame["cells"];
  for (std::size_t i = 0; i < cells.size(); i += cols) {
    std::string row;
    for (std::size_t c = 0; c < cols && i + c < cells.size(); ++c) {
      const std::uint32_t ch = cells[i + c]["ch"];
      row += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

inline bool frame_has_row(const RecordedEvent& e, const std::string& text) {
  if (e.name != "terminal:render") return false;
  for (const auto& row : frame_rows(e.payload)) {
    if (row == text) return true;
  }
  return false;
}

// A registry with the window "main" open, an emitter that acknowledges
// every frame at once (as the page does), and services on the real engine.
struct TabHarness {
  std::shared_ptr<TabRegistry> registry = std::make_shared<TabRegistry>();
  std::shared_ptr<RecordingEmitter> emitter = std::make_shared<RecordingEmitter>();
  std::shared_ptr<std::atomic<bool>> exiting = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<config::SharedConfig> config = std::make_shared<config::SharedConfig>();

  TabHarness() {
    registry->register_window("main", WindowRole::InUse);
    std::weak_ptr<TabRegistry> weak = registry;
    emitter->on_event = [weak](const RecordedEvent& e) {
      if (e.name != "terminal:render") return;
      if (auto registry = weak.lock()) registry->ack_render(e.payload["tab_id"], e.payload["generation"]);
    };
    config->config.login_shell = false;
  }

  TabServices services() const {
    TabServices s;
    s.emitter = emitter;
    s.engine_factory = binding_tab_engine_factory();
    s.exiting = exiting;
    s.host_name = "testhost";
    return s;
  }

  std::optional<RecordedEvent> wait_exit(std::uint64_t id) {
    return emitter->wait_for([id](const RecordedEvent& e) {
      return e.name == "terminal:exit" && e.payload["tab_id"] == id;
    });
  }
};

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace tab::testing
