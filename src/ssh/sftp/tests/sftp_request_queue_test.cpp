// The round trip of SFTP requests on the command side: the lookup, the
// queue's back-pressure and the texts of the failures.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "lib/tests/test_env.h"
#include "ssh/sftp/sftp_consumer_map.h"

namespace ssh {
namespace {

using namespace std::chrono_literals;

// Whether the thread `tid` comes to sleep in a blocking call (state S in
// its /proc stat), as a sender does while the queue has no room.
bool asleep_in_the_kernel(const std::atomic<pid_t>& tid) {
  return lib::testing::wait_until([&] {
    if (tid == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < line.size() && line[end_of_name + 2] == 'S';
  });
}

struct Answer {
  std::shared_ptr<std::promise<std::string>> promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> future = promise->get_future();

  SftpRequest request() {
    return sftp_request::Mkdir{"/x", SftpReply<void>([p = promise](lib::Result<void> r) {
                                 p->set_value(r ? "ok" : lib::to_string(r.error()));
                               })};
  }
};

struct Consumer {
  SftpConsumerMap map;
  SftpRequestReceiver worker;

  explicit Consumer(std::uint64_t id) {
    auto [tx, rx] = tab::bounded<std::shared_ptr<SftpRequest>>(SFTP_REQUEST_CAPACITY);
    worker = std::move(rx);
    map.insert(id, SftpConsumerHandle{"main", std::move(tx), std::make_shared<SftpSessionSlot>(), nullptr});
  }
};

TEST(SftpRequestQueueTest, AFullQueueMakesTheNextSenderWaitWithoutRefusingIt) {
  Consumer consumer(3);
  for (std::size_t i = 0; i < SFTP_REQUEST_CAPACITY; ++i) {
    Answer answer;
    send_sftp_request(consumer.map, 3, answer.request());
  }
  std::atomic<bool> sent{false};
  std::atomic<pid_t> sender_tid{0};
  Answer last;
  std::thread sender([&] {
    sender_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    send_sftp_request(consumer.map, 3, last.request());
    sent = true;
  });
  ASSERT_TRUE(asleep_in_the_kernel(sender_tid)) << "the sender never came to wait";
  EXPECT_FALSE(sent.load()) << "the 33rd request waits for room";
  auto first = consumer.worker.recv();
  ASSERT_TRUE(first);
  sender.join();
  EXPECT_TRUE(sent.load());
  EXPECT_EQ(consumer.worker.len(), SFTP_REQUEST_CAPACITY);
}

TEST(SftpRequestQueueTest, FailuresOfTheRoundTripAnswerWithTheirTexts) {
  Consumer consumer(3);
  Answer unknown;
  send_sftp_request(consumer.map, 4, unknown.request());
  EXPECT_EQ(unknown.future.get(), "ssh error: SFTP is not available on this connection");

  Answer dropped;
  send_sftp_request(consumer.map, 3, dropped.request());
  consumer.worker.recv().reset();
  EXPECT_EQ(dropped.future.get(), "ssh error: SFTP request dropped");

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
