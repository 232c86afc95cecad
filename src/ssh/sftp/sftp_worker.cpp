#include <pthread.h>

#include <thread>

#include "sftp/dir_reader.h"
#include "lib/unicode_text.h"
#include "sftp/remote_entry.h"
#include "sftp/sftp_error.h"
#include "ssh/sftp/sftp_call.h"
#include "ssh/sftp/sftp_consumer.h"
#include "ssh/sftp/sftp_transfer.h"

namespace ssh {
namespace {

using sftp::Client;

// The requests the worker answers itself, each with the session it took.
struct InPlace {
  SftpSession& session;

  void operator()(sftp_request::ListDir& r) {
    auto names = sftp_call<std::vector<sftp::NameEntry>>(
        session, [path = r.path](Client& c, Client::Done<std::vector<sftp::NameEntry>> done) {
          sftp::read_whole_dir(c, path, std::move(done));
        });
    if (!names) return r.reply.send(names.error());
    r.reply.send(sftp::listing_entries(r.path, names.value()));
  }
  void operator()(sftp_request::Realpath& r) {
    r.reply.send(sftp_call<std::string>(
        session, [path = r.path](Client& c, Client::Done<std::string> done) { c.realpath(path, std::move(done)); }));
  }
  void operator()(sftp_request::Stat& r) {
    auto attrs = sftp_call<sftp::FileAttrs>(
        session, [path = r.path](Client& c, Client::Done<sftp::FileAttrs> done) { c.stat(path, std::move(done)); });
    if (!attrs) return r.reply.send(attrs.error());
    r.reply.send(sftp::stat_entry(r.path, attrs.value()));
  }
  void operator()(sftp_request::Mkdir& r) {
    r.reply.send(sftp_call<void>(session, [path = r.path](Client& c, Client::StatusDone done) {
      c.mkdir(path, sftp::FileAttrs{}, std::move(done));
    }));
  }
  void operator()(sftp_request::Rename& r) {
    auto renamed = sftp_call<void>(session, [from = r.from, to = r.to](Client& c, Client::StatusDone done) {
      c.rename(from, to, std::move(done));
    });
    // A version 3 server refuses a RENAME onto an existing name, some with
    // no more than "Failure": when both names are there, that is the reason.
    if (!renamed && exists(r.from) && exists(r.to)) {
      renamed = sftp::sftp_error("cannot rename \"" + lib::utf8_lossy(r.from) + "\": \"" + lib::utf8_lossy(r.to) +
                                 "\" already exists");
    }
    r.reply.send(std::move(renamed));
  }
  void operator()(sftp_request::Remove& r) {
    r.reply.send(sftp_call<void>(
        session, [path = r.path](Client& c, Client::StatusDone done) { c.remove(path, std::move(done)); }));
  }
  // Whether `path` names anything (a link is not followed).
  bool exists(const std::string& path) {
    return static_cast<bool>(sftp_call<sftp::FileAttrs>(
        session, [path](Client& c, Client::Done<sftp::FileAttrs> done) { c.lstat(path, std::move(done)); }));
  }
  // Transfers never come here (see is_transfer).
  void operator()(sftp_request::Download&) {}
  void operator()(sftp_request::Upload&) {}
};

class Worker {
 public:
  Worker(SftpConsumer consumer, std::shared_ptr<SftpSessionSlot> slot, SftpRequestReceiver requests,
         std::weak_ptr<SftpRequestQueue> queue)
      : consumer_(std::move(consumer)), slot_(std::move(slot)), requests_(std::move(requests)), queue_(std::move(queue)) {}

  void run() {
    while (auto request = requests_.recv()) {
      if (auto queue = queue_.lock()) queue->admit_waiting();
      std::shared_ptr<SftpSession> session = slot_->get();
      if (!session) session = open_again();
      if (!session) {
        fail_request(**request, not_connected());
        continue;
      }
      if (is_transfer(**request)) {
        start_sftp_transfer(transfer_context(), std::move(session), std::move(**request));
        continue;
      }
      std::visit(InPlace{*session}, **request);
    }
  }

 private:
  // A request without a usable session. One that the server ended while
  // the connection stayed up opens again on that connection, without
  // connecting (a lost connection fails the open at once); a consumer whose
  // host defers SFTP opens its first one, connecting if need be.
  std::shared_ptr<SftpSession> open_again() {
    if (auto generation = slot_->ended_by_server()) return open_on(*generation);
    if (consumer_.sftp_deferred) return open_on_demand();
    return nullptr;
  }

  // The first request of a consumer whose host defers SFTP.
  std::shared_ptr<SftpSession> open_on_demand() {
    // From now on every reconnect opens SFTP for this consumer too.
    consumer_.sftp_requested->store(true);
    auto generation = wait_connected(*consumer_.connection);
    if (!generation) return nullptr;
    if (auto session = slot_->get()) return session;
    return open_on(generation.value());
  }

  // Opens, stores and announces a session on SSH session `generation`, and
  // keeps it.
  std::shared_ptr<SftpSession> open_on(std::uint64_t generation) {
    SftpOpening opening = wait_open_sftp(*consumer_.connection, generation);
    if (!opening.session) {
      slot_->note_open_failure(std::move(opening.failure));
      return nullptr;
    }
    std::shared_ptr<SftpSession> session = std::move(opening.session);
    slot_->store(session);
    consumer_.announce(true);
    keep_sftp_session(consumer_, slot_, session, generation);
    return session;
  }

  // "SFTP is not connected", with why the last opening failed if it did.
  std::string not_connected() const {
    const std::string failure = slot_->open_failure();
    return failure.empty() ? "SFTP is not connected" : "SFTP is not connected: " + failure;
  }

  SftpTransferContext transfer_context() const {
    return {consumer_.emitter, consumer_.window_label, consumer_.id, consumer_.consumers};
  }

  SftpConsumer consumer_;
  std::shared_ptr<SftpSessionSlot> slot_;
  SftpRequestReceiver requests_;
  std::weak_ptr<SftpRequestQueue> queue_;
};

}  // namespace

void start_sftp_worker(SftpConsumer consumer, std::shared_ptr<SftpSessionSlot> slot, SftpRequestReceiver requests,
                       std::weak_ptr<SftpRequestQueue> queue) {
  std::thread([worker = std::make_shared<Worker>(std::move(consumer), std::move(slot), std::move(requests),
                                                 std::move(queue))] {
    pthread_setname_np(pthread_self(), "sftp-worker");
    worker->run();
  }).detach();
}

}  // namespace ssh
