#pragma once

// A dispatcher over real state in a temporary data directory, called with
// JSON text and answering JSON text, for tests of whole commands.

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "lib/tests/test_env.h"
#include "tab/tests/tab_test_support.h"

namespace commands::testing {

// What the page receives: the JSON of the value, or the rejected error text.
struct Answer {
  bool ok = false;
  nlohmann::json value;

  // The error text; empty for a success.
  std::string error() const { return ok ? std::string() : value.get<std::string>(); }
};

class DispatchHarness {
 public:
  // `add_state` places further state objects before the dispatcher takes its copy.
  explicit DispatchHarness(const std::function<void(AppState&)>& add_state = {})
      : data_env_("TOLMO_DATA_DIR", data_.path().string()) {
    state_.config = std::make_shared<SharedConfig>();
    state_.url = std::make_shared<const lib::DbUrl>(lib::DbUrl{"sqlite:" + (data_.path() / "tolmo.db").string()});
    state_.prompts = ssh::new_host_key_prompts();
    state_.registry = tabs_.registry;
    state_.tabs = std::make_shared<const tab::TabServices>(tabs_.services());
    state_.secrets = std::make_shared<secret_store::SecretStore>(pool_.get_executor());
    if (add_state) add_state(state_);
    dispatcher_ = std::make_unique<Dispatcher>(state_, pool_.get_executor());
  }
  ~DispatchHarness() { pool_.join(); }

  // Sends one request and waits for its answer, wherever the command runs.
  Answer call(const std::string& name, const std::string& args_json = "{}",
              std::optional<std::string> window = std::string("main")) {
    return wait(send(name, InvokeBody(nlohmann::json::parse(args_json)), std::move(window)));
  }

  // Sends one request without waiting.
  std::future<Reply> send(const std::string& name, InvokeBody body,
                          std::optional<std::string> window = std::string("main")) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    dispatcher_->invoke(InvokeRequest{name, std::move(body), std::move(window),
                                      [promise](Reply reply) { promise->set_value(std::move(reply)); }});
    return answer;
  }

  static Answer wait(std::future<Reply> reply) {
    Reply r = reply_of(std::move(reply));
    nlohmann::json value = nlohmann::json::parse(r.json);
    if (r.beside) value[r.beside->member] = r.beside->text;
    return {r.ok, std::move(value)};
  }

  // The reply as the page gets it. A command that never answers fails its
  // test after a generous two minutes instead of holding the whole run.
  static Reply reply_of(std::future<Reply> reply) {
    if (reply.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      ADD_FAILURE() << "the command did not answer within 120 s";
      return {false, R"("no answer")"};
    }
    return reply.get();
  }

  const std::filesystem::path& data_dir() const { return data_.path(); }
  AppState& state() { return state_; }
  // The tabs' registry (window "main" open) and the events they sent.
  tab::testing::TabHarness& tabs() { return tabs_; }
  Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  lib::testing::TempDir data_;
  lib::testing::ScopedEnv data_env_;
  asio::thread_pool pool_{3};
  tab::testing::TabHarness tabs_;
  AppState state_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace commands::testing
