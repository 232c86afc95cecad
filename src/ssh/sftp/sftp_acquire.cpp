#include "ssh/connection_pool.h"
#include "ssh/sftp/sftp_consumer.h"

namespace ssh {

std::uint64_t ConnectionPool::acquire_sftp(const std::string& window_label, const wire::SshConnectConfig& config,
                                           const std::shared_ptr<SftpConsumerMap>& consumers) {
  SftpConsumer consumer;
  consumer.emitter = services_.emitter;
  consumer.window_label = window_label;
  consumer.connection = get_or_create(config);
  consumer.id = take_id();
  consumer.consumers = consumers;
  consumer.sftp_deferred = config.disable_sftp && !config.disable_ssh;
  auto [requests_tx, requests_rx] = tab::bounded<std::shared_ptr<SftpRequest>>(SFTP_REQUEST_CAPACITY);
  auto requests = std::make_shared<SftpRequestQueue>(std::move(requests_tx));
  auto slot = std::make_shared<SftpSessionSlot>();
  // Registered before anything connects, so every later step finds it.
  consumers->insert(consumer.id, SftpConsumerHandle{window_label, requests, slot, consumer.connection});
  keep_sftp_session(consumer, slot);
  start_sftp_worker(consumer, std::move(slot), std::move(requests_rx), requests);
  return consumer.id;
}

void ConnectionPool::release_sftp(SftpConsumerMap& consumers, std::uint64_t consumer_id) {
  // The handle goes with its request sender: the worker serves what is
  // queued and ends.
  if (auto handle = consumers.take(consumer_id)) release(handle->connection, consumer_id);
}

}  // namespace ssh
