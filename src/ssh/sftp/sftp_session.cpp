/*
 * Runs an SFTP client on its own thread between an SSH channel and a queue of jobs. Each round of
 * the driver's loop takes channel events, runs the posted jobs, checks the client's time limit,
 * writes the client's output and then sleeps. SftpSession owns the sending end of the job queue,
 * and letting go of it is what ends the loop. open_sftp opens the channel, then posts the job that
 * starts the client, and reports through `done`.
 */
#include "ssh/sftp/sftp_session.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>

namespace ssh {

void SftpSessionEnd::ended(Cause cause) {
  {
    std::lock_guard lock(mutex_);
    // The first cause stands: a Lost that follows a Server changes nothing.
    if (cause_) return;
    cause_ = cause;
  }
  cv_.notify_all();
}

bool SftpSessionEnd::wait() {
  std::unique_lock lock(mutex_);
  // The cause is never cleared, so a wait begun after the end returns at once.
  cv_.wait(lock, [&] { return cause_.has_value(); });
  return *cause_ == Cause::Lost;
}

bool SftpSessionEnd::has_ended() const {
  std::lock_guard lock(mutex_);
  return cause_.has_value();
}

bool SftpSessionEnd::ended_by_server() const {
  std::lock_guard lock(mutex_);
  // While the session runs, the empty optional equals no cause and this is false.
  return cause_ == Cause::Server;
}

// The session's thread and everything only it touches.
struct SftpSession::Driver {
  using Cause = SftpSessionEnd::Cause;

  // Bytes handed to the channel at once; the channel buffers up to its limit.
  static constexpr std::size_t kWriteSlice = 256 * 1024;

  Driver(std::shared_ptr<Channel> c, sftp::ClientOptions options, tab::Receiver<Job> j, std::shared_ptr<SftpSessionEnd> e)
      : channel(std::move(c)), client(std::move(options)), jobs(std::move(j)), end(std::move(e)) {}

  std::shared_ptr<Channel> channel;
  sftp::Client client;
  tab::Receiver<Job> jobs;
  std::shared_ptr<SftpSessionEnd> end;
  bool channel_open = true;
  bool jobs_open = true;

  void run() {
    while (jobs_open) {
      take_channel_events();
      run_jobs();
      client.check_deadline();
      // Checked after events, jobs and the deadline, so that a failure they leave behind ends the
      // channel before the loop sleeps.
      if (channel_open && client.failure()) end_channel(Cause::Client);
      // Comes after the jobs, so that what they asked for goes out in this round.
      flush();
      if (jobs_open) wait();
    }
    // Every holder is gone: nobody waits for an answer any more.
    if (channel_open) end_channel(Cause::Client);
  }

  void flush() {
    // 600 KiB of output go out as slices of 256, 256 and 88 KiB; if the channel stops being
    // writable, the rest stays in the client for a later round.
    while (channel_open && !client.output().empty() && channel->writable()) {
      const std::string_view out = client.output().substr(0, kWriteSlice);
      channel->write(Bytes(out.begin(), out.end()));
      // `out` is a view into the client's output, so it is consumed only after its bytes were
      // copied.
      client.consume_output(out.size());
    }
  }

  void take_channel_events() {
    while (channel_open) {
      std::optional<ChannelEvent> event = channel->take();
      if (!event) {
        // The channel can end without a Closed event; that counts as a lost connection.
        if (channel->ended()) end_channel(Cause::Lost);
        return;
      }
      switch (event->kind) {
        case ChannelEvent::Kind::Data:
          // Extended data is not part of the SFTP stream and would corrupt the client's parsing.
          if (!event->extended) {
            client.receive(std::string_view(reinterpret_cast<const char*>(event->bytes.data()), event->bytes.size()));
          }
          break;
        case ChannelEvent::Kind::Closed:
          end_channel(event->lost ? Cause::Lost : Cause::Server);
          return;
        case ChannelEvent::Kind::Eof:
        case ChannelEvent::Kind::ExitStatus:
        case ChannelEvent::Kind::ExitSignal:
          // The server program is done: no answer is coming any more.
          end_channel(Cause::Server);
          return;
        case ChannelEvent::Kind::Writable:
          // Waking the loop was enough: flush follows in the same round.
          break;
      }
    }
  }

  void run_jobs() {
    for (;;) {
      auto job = jobs.try_recv();
      if (job.status == tab::TryRecvStatus::Disconnected) {
        jobs_open = false;
        return;
      }
      if (job.status == tab::TryRecvStatus::Empty) return;
      (*job.value)(client);
    }
  }

  void end_channel(Cause cause) {
    // Stops flush and the event loop, and keeps run from ending the channel a second time.
    channel_open = false;
    // Known as ended before the waiting requests hear of it, so that
    // whoever they wake finds the session ended.
    end->ended(cause);
    client.close(cause == Cause::Lost ? "the connection was lost" : "the server closed the channel");
    channel->close();
  }

  void wait() {
    std::optional<tab::Clock::time_point> deadline;
    if (auto left = client.time_to_deadline()) {
      deadline = tab::Clock::now() + std::chrono::duration_cast<tab::Clock::duration>(*left);
    }
    // Nothing is taken here; the next round handles whatever became ready.
    if (channel_open) {
      (void)tab::select_ready(channel->events(), jobs, deadline);
      return;
    }
    // With the channel gone only jobs can arrive. One received here has left the queue, so it must
    // run now.
    auto job = deadline ? jobs.recv_until(*deadline) : jobs.recv();
    if (job) {
      (*job)(client);
    } else if (!deadline) {
      jobs_open = false;
    }
  }
};

SftpSession::SftpSession(std::shared_ptr<Channel> channel, std::uint64_t generation, std::shared_ptr<Clock> clock)
    : generation_(generation), clock_(std::move(clock)) {
  auto [tx, rx] = tab::unbounded<Job>();
  jobs_ = std::make_shared<tab::Sender<Job>>(std::move(tx));
  // A strong pointer here would keep the sender alive and the driver's loop would never end. The
  // empty job does nothing but wake the thread.
  clock_watch_ = clock_->watch([weak = std::weak_ptr<tab::Sender<Job>>(jobs_)] {
    if (auto jobs = weak.lock()) (void)jobs->send([](sftp::Client&) {});
  });
  sftp::ClientOptions options;
  options.clock = [clock = clock_] { return clock->now(); };
  auto driver = std::make_shared<Driver>(std::move(channel), std::move(options), std::move(rx), end_);
  // Detached and kept alive by its own pointer to the driver: the last holder may let go in a
  // completion on this very thread, which could not join itself.
  std::thread([driver] {
    pthread_setname_np(pthread_self(), "sftp-session");
    driver->run();
  }).detach();
}

SftpSession::~SftpSession() {
  clock_->unwatch(clock_watch_);
  jobs_.reset();
}

void SftpSession::post(Job job) { (void)jobs_->send(std::move(job)); }

void SftpSession::limit_read_length(std::uint32_t most_answered) {
  std::uint32_t now = read_length_.load();
  // Only ever lowers the length, and ignores 0. With 32768 stored, 16384 replaces it and a later
  // 20000 does not. A failed exchange reloads `now`, so a smaller limit set by another thread ends
  // the loop.
  while (most_answered > 0 && most_answered < now && !read_length_.compare_exchange_weak(now, most_answered)) {
  }
}

namespace {

// Searching backwards from position 0 can match only at the start.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

void log_open_failure(const std::string& error) {
  // The server turned the subsystem down: there is no SFTP to start.
  if (starts_with(error, "subsystem refused: ")) {
    std::fprintf(stderr, "[sftp] session init failed: %s\n", error.c_str());
  } else if (starts_with(error, "request subsystem: ")) {
    std::fprintf(stderr, "[sftp] subsystem request failed: %s\n", error.c_str());
  } else {
    std::fprintf(stderr, "[sftp] channel open failed: %s\n", error.c_str());
  }
}

// What the user is told of a channel that gave no SFTP: the server's refusal
// of the channel, or its silence. A missing subsystem and a lost connection
// have words of their own on the page.
std::string open_failure_reason(const ChannelOpened& opened) {
  if (opened.lost || starts_with(opened.error, "subsystem refused: ")) return "";
  return opened.error;
}

}  // namespace

void open_sftp(PooledConnection& conn, std::uint64_t generation, std::function<void(SftpOpening)> done) {
  conn.open_channel(generation, ChannelRequest{ChannelRequest::Subsystem{"sftp"}},
                    [done = std::move(done), generation, clock = conn.clock()](ChannelOpened opened) {
                      if (!opened.channel) {
                        log_open_failure(opened.error);
                        return done(SftpOpening{nullptr, open_failure_reason(opened)});
                      }
                      auto session = std::make_shared<SftpSession>(std::move(opened.channel), generation, clock);
                      // The job and then the completion hold the session; without them it would be
                      // destroyed when this callback returns, before the version exchange is
                      // answered.
                      session->post([session, done](sftp::Client& client) mutable {
                        client.start([session = std::move(session), done](lib::Result<void> ready) mutable {
                          if (!ready) {
                            const auto* ssh = ready.error().get_if<lib::AppError::Ssh>();
                            const std::string text = ssh ? ssh->message : lib::to_string(ready.error());
                            std::fprintf(stderr, "[sftp] session init failed: %s\n", text.c_str());
                            // Let go before `done` runs, so that this completion no longer keeps
                            // the failed session alive.
                            session.reset();
                            return done(SftpOpening{nullptr, ""});
                          }
                          done(SftpOpening{std::move(session), ""});
                        });
                      });
                    });
}

}  // namespace ssh
