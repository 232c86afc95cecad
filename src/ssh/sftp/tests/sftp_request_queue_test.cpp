// The round trip of SFTP requests on the command side: the lookup, the
// queue's back-pressure and the texts of the failures.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lib/tests/test_env.h"
#include "ssh/sftp/sftp_consumer_map.h"

namespace ssh {
namespace {

using namespace std::chrono_literals;

// The receiving side of one request. The promise is shared because the reply callback keeps its
// own hold on it, and it is declared before the future, which is initialised from it.
struct Answer {
  std::shared_ptr<std::promise<std::string>> promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> future = promise->get_future();

  // The path serves as a label by which a test recognises the request. The callback may run only
  // once, since a second set_value would throw.
  SftpRequest request(std::string path = "/x") {
    return sftp_request::Mkdir{std::move(path), SftpReply<void>([p = promise](lib::Result<void> r) {
                                 p->set_value(r ? "ok" : lib::to_string(r.error()));
                               })};
  }
  // A wait of zero polls without blocking and leaves the value in place for a later get().
  bool answered() const { return future.wait_for(0s) == std::future_status::ready; }
};

// Holds both ends: the map owns the sending queue, and the test plays the worker with the
// receiver.
struct Consumer {
  SftpConsumerMap map;
  SftpRequestReceiver worker;

  explicit Consumer(std::uint64_t id) {
    auto [tx, rx] = tab::bounded<std::shared_ptr<SftpRequest>>(SFTP_REQUEST_CAPACITY);
    worker = std::move(rx);
    map.insert(id, SftpConsumerHandle{"main", std::make_shared<SftpRequestQueue>(std::move(tx)),
                                      std::make_shared<SftpSessionSlot>(), nullptr});
  }

  // What the worker does for each request: take it, then let one waiting in.
  std::string take(std::uint64_t id) {
    auto request = worker.recv();
    if (!request) return "(none)";
    // Receiving first frees a place in the channel, which this call can then fill. The id must
    // still be in the map, as the result is dereferenced unchecked.
    map.requests(id)->admit_waiting();
    return std::get<sftp_request::Mkdir>(**request).path;
  }
};

TEST(SftpRequestQueueTest, RequestsPastAFullQueueWaitInOrderWithoutHoldingTheirSender) {
  Consumer consumer(3);
  // Three more than the channel holds, so the last three have to wait outside it.
  std::vector<Answer> answers(SFTP_REQUEST_CAPACITY + 3);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Sending happens on the test's own thread, so a send that blocked on the full channel would
    // hang the test here.
    send_sftp_request(consumer.map, 3, answers[i].request("/" + std::to_string(i)));
  }
  EXPECT_EQ(consumer.worker.len(), SFTP_REQUEST_CAPACITY);
  for (const auto& answer : answers) EXPECT_FALSE(answer.answered()) << "waiting is not refusing";
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(consumer.take(3), "/" + std::to_string(i));
  EXPECT_EQ(consumer.worker.len(), 0u);
}

TEST(SftpRequestQueueTest, PastTheWaitingRoomARequestIsRefusedAtOnce) {
  Consumer consumer(3);
  std::vector<Answer> accepted(SFTP_REQUEST_CAPACITY + SFTP_REQUESTS_WAITING_MOST);
  for (auto& answer : accepted) send_sftp_request(consumer.map, 3, answer.request());
  Answer refused;
  send_sftp_request(consumer.map, 3, refused.request());
  // Asserted before get(), which would block forever on a request that was merely waiting.
  ASSERT_TRUE(refused.answered());
  EXPECT_EQ(refused.future.get(), "ssh error: SFTP request queue is full: 288 requests are waiting");
  EXPECT_FALSE(accepted.back().answered());
  // A released consumer drops what still waits, with the usual text.
  (void)consumer.map.take(3);
  consumer.worker.reset();
  // The last accepted request was in the waiting room, not in the channel, so this covers the
  // requests that were never admitted.
  EXPECT_EQ(accepted.back().future.get(), "ssh error: SFTP request dropped");
}

TEST(SftpRequestQueueTest, FailuresOfTheRoundTripAnswerWithTheirTexts) {
  Consumer consumer(3);
  Answer unknown;
  send_sftp_request(consumer.map, 4, unknown.request());
  EXPECT_EQ(unknown.future.get(), "ssh error: SFTP is not available on this connection");

  Answer dropped;
  send_sftp_request(consumer.map, 3, dropped.request());
  // The request is received and destroyed unanswered, and that alone must produce an answer.
  consumer.worker.recv().reset();
  EXPECT_EQ(dropped.future.get(), "ssh error: SFTP request dropped");

  // The consumer stays in the map, so the lookup succeeds and it is the send that meets the closed
  // channel.
  consumer.worker.reset();
  Answer closed;
  send_sftp_request(consumer.map, 3, closed.request());
  EXPECT_EQ(closed.future.get(), "ssh error: SFTP channel closed");

  Answer failed;
  SftpRequest request = failed.request();
  fail_request(request, "SFTP is not connected");
  EXPECT_EQ(failed.future.get(), "ssh error: SFTP is not connected");
}

}  // namespace
}  // namespace ssh
