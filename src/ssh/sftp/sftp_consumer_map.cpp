/*
 * Keeps the live consumers by id and, for each, a slot with its current SFTP session. Lookups copy
 * a shared pointer out under the lock, so a caller can go on using a queue, slot or connection
 * whose entry has since been taken out. A request goes from send_sftp_request through the map to
 * the consumer's queue, which is called after the map's lock is released. The slot compares
 * sessions by their end object, so a caller that has let go of its session can still ask about it.
 */
#include "ssh/sftp/sftp_consumer_map.h"

namespace ssh {

std::shared_ptr<SftpSession> SftpSessionSlot::get() const {
  std::lock_guard lock(mutex_);
  // An ended session stays stored but is not handed out; ended_by_server still reads it.
  if (!session_ || session_->ended()) return nullptr;
  return session_;
}

void SftpSessionSlot::store(std::shared_ptr<SftpSession> session, std::string failure) {
  std::shared_ptr<SftpSession> old;
  {
    std::lock_guard lock(mutex_);
    // Tested before the next statement moves `session` away; a stored session discards any
    // `failure` passed with it.
    open_failure_ = session ? "" : std::move(failure);
    old = std::exchange(session_, std::move(session));
  }
  // The old session closes (if nobody else holds it) outside the lock.
}

std::string SftpSessionSlot::open_failure() const {
  std::lock_guard lock(mutex_);
  return open_failure_;
}

void SftpSessionSlot::note_open_failure(std::string failure) {
  std::lock_guard lock(mutex_);
  open_failure_ = std::move(failure);
}

bool SftpSessionSlot::clear_if_holding(const std::shared_ptr<SftpSessionEnd>& end) {
  // Declared before the lock, so it is destroyed after the unlock and a last reference closes the
  // session outside the lock.
  std::shared_ptr<SftpSession> old;
  std::lock_guard lock(mutex_);
  if (!session_ || session_->end() != end) return false;
  old = std::exchange(session_, nullptr);
  return true;
}

bool SftpSessionSlot::holds(const std::shared_ptr<SftpSessionEnd>& end) const {
  std::lock_guard lock(mutex_);
  return session_ && session_->end() == end;
}

std::optional<std::uint64_t> SftpSessionSlot::ended_by_server() const {
  std::lock_guard lock(mutex_);
  if (!session_ || !session_->end()->ended_by_server()) return std::nullopt;
  return session_->generation();
}

void SftpConsumerMap::insert(std::uint64_t id, SftpConsumerHandle handle) {
  std::lock_guard lock(mutex_);
  // An id already present gets the new handle in place of its old one.
  handles_.insert_or_assign(id, std::move(handle));
}

std::optional<SftpConsumerHandle> SftpConsumerMap::take(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(id);
  if (it == handles_.end()) return std::nullopt;
  SftpConsumerHandle handle = std::move(it->second);
  handles_.erase(it);
  return handle;
}

std::vector<std::pair<std::uint64_t, SftpConsumerHandle>> SftpConsumerMap::take_window(
    const std::string& window_label) {
  std::vector<std::pair<std::uint64_t, SftpConsumerHandle>> taken;
  std::lock_guard lock(mutex_);
  for (auto it = handles_.begin(); it != handles_.end();) {
    if (it->second.window_label == window_label) {
      taken.emplace_back(it->first, std::move(it->second));
      it = handles_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

bool SftpConsumerMap::contains(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  return handles_.count(id) != 0;
}

std::shared_ptr<SftpRequestQueue> SftpConsumerMap::requests(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(id);
  if (it == handles_.end()) return nullptr;
  return it->second.requests;
}

std::shared_ptr<SftpSessionSlot> SftpConsumerMap::slot(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(id);
  if (it == handles_.end()) return nullptr;
  return it->second.slot;
}

std::shared_ptr<PooledConnection> SftpConsumerMap::connection(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(id);
  if (it == handles_.end()) return nullptr;
  return it->second.connection;
}

std::shared_ptr<SftpConsumerMap> new_sftp_consumer_map() { return std::make_shared<SftpConsumerMap>(); }

void send_sftp_request(const SftpConsumerMap& consumers, std::uint64_t consumer_id, SftpRequest request) {
  auto requests = consumers.requests(consumer_id);
  // The request has not been moved yet, so its reply can still be answered.
  if (!requests) return fail_request(request, "SFTP is not available on this connection");
  requests->send(std::make_shared<SftpRequest>(std::move(request)));
}

}  // namespace ssh
