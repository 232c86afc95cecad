/*
 * Lets a test call command handlers directly and get their replies as return values. One state
 * object ties together the tab services, the configuration, the connection pool and the SFTP
 * consumers; each call hands it to the handler with the command's name, body and window.
 */
#pragma once

// The real command handlers over the real connection pool, as the
// dispatcher calls them, without windows.

#include <future>
#include <string>

#include "commands/command_handlers.h"
#include "src/tab/tests/tab_test_support.h"
#include "ssh/connection_pool.h"
#include "ssh/sftp/sftp_consumer_map.h"
#include "tests/ssh/ssh_test_support.h"

namespace ssh::testing {

struct CommandApp {
  // Declared before `pool`, whose initializer takes its services from this peer.
  Peer peer;
  tab::testing::TabHarness tabs;
  std::shared_ptr<ConnectionPool> pool = std::make_shared<ConnectionPool>(peer.services());
  std::shared_ptr<SftpConsumerMap> consumers = new_sftp_consumer_map();
  commands::AppState state;
  const std::optional<std::string> window = std::string("main");

  CommandApp() {
    state.registry = tabs.registry;
    state.tabs = std::make_shared<const tab::TabServices>(tabs.services());
    state.config = tabs.config;
    state.pool = pool;
    // The same pool as above, so terminal and SFTP commands work on the same connections.
    state.sftp_pool = pool;
    state.consumers = consumers;
  }

  commands::Reply call(commands::Reply (*handler)(const commands::CommandCall&), const char* name,
                       const commands::InvokeBody& body) {
    return handler(commands::CommandCall{name, body, window, state});
  }

  // An asynchronous command's answer; "no answer" after two minutes.
  commands::Reply call(void (*handler)(const commands::CommandCall&, commands::ReplySender), const char* name,
                       const commands::InvokeBody& body) {
    // Shared with the callback, because a reply may still arrive after the wait has timed out and
    // this function has returned.
    auto answer = std::make_shared<std::promise<commands::Reply>>();
    auto future = answer->get_future();
    handler(commands::CommandCall{name, body, window, state},
            [answer](commands::Reply reply) { answer->set_value(std::move(reply)); });
    if (future.wait_for(120s) != std::future_status::ready) return {false, R"("no answer")"};
    return future.get();
  }
};

}  // namespace ssh::testing
