// SFTP commands against a consumer whose worker is busy: requests past its
// full queue wait without holding the threads that run commands.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "commands/tests/dispatch_harness.h"
#include "ssh/sftp/sftp_consumer_map.h"

namespace {

using commands::InvokeBody;
using commands::Reply;
using commands::testing::DispatchHarness;
using nlohmann::json;

constexpr std::uint64_t kBusy = 5;

// A consumer whose worker takes nothing until the test plays it.
struct BusyConsumer {
  std::shared_ptr<ssh::SftpConsumerMap> map = ssh::new_sftp_consumer_map();
  ssh::SftpRequestReceiver worker;

  BusyConsumer() {
    auto [tx, rx] = tab::bounded<std::shared_ptr<ssh::SftpRequest>>(ssh::SFTP_REQUEST_CAPACITY);
    worker = std::move(rx);
    map->insert(kBusy, ssh::SftpConsumerHandle{"main", std::make_shared<ssh::SftpRequestQueue>(std::move(tx)),
                                               std::make_shared<ssh::SftpSessionSlot>(), nullptr});
  }

  // Takes the next request as the worker does and answers its stat.
  std::string serve_one() {
    auto request = worker.recv();
    map->requests(kBusy)->admit_waiting();
    auto& stat = std::get<ssh::sftp_request::Stat>(**request);
    wire::SftpEntry entry;
    entry.name = "x";
    entry.path = stat.path;
    stat.reply.send(entry);
    return stat.path;
  }
};

InvokeBody stat_of(std::uint64_t consumer, const std::string& path) {
  return InvokeBody(json{{"tabId", consumer}, {"path", path}});
}

TEST(SftpQueueCommandsTest, AFullQueueHoldsNoCommandThreadAndLosesNoRequest) {
  BusyConsumer consumer;
  DispatchHarness harness([&](commands::AppState& state) { state.consumers = consumer.map; });
  // Far more requests than the queue and the command threads together.
  const std::size_t sent = ssh::SFTP_REQUEST_CAPACITY + 40;
  std::vector<std::future<Reply>> replies;
  for (std::size_t i = 0; i < sent; ++i) replies.push_back(harness.send("sftp_stat", stat_of(kBusy, "/" + std::to_string(i))));
  ASSERT_TRUE(lib::testing::wait_until([&] { return consumer.worker.len() == ssh::SFTP_REQUEST_CAPACITY; }));

  // Another command still runs meanwhile.
  const auto other = harness.call("sftp_stat", R"({"tabId":6,"path":"/"})");
  EXPECT_EQ(other.error(), "ssh error: SFTP is not available on this connection");
  for (auto& reply : replies) EXPECT_NE(reply.wait_for(std::chrono::seconds(0)), std::future_status::ready);

  // Commands run in any order; each request reaches the worker once.
  std::set<std::string> served;
  for (std::size_t i = 0; i < sent; ++i) served.insert(consumer.serve_one());
  EXPECT_EQ(served.size(), sent);
  for (std::size_t i = 0; i < sent; ++i) {
    const Reply reply = DispatchHarness::reply_of(std::move(replies[i]));
    EXPECT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(json::parse(reply.json)["path"], "/" + std::to_string(i));
  }
}

}  // namespace
