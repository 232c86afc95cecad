/*
 * Turns the page's SFTP commands into calls on the consumer pool, requests to one consumer, or a
 * relay between two. Acquire and release return their Reply at once; the other handlers get a
 * ReplySender and answer later, when the outcome reaches the callback packed into the request. The
 * pool and the requests work on the same shared consumer map, in which a consumer is named by its
 * id. Arguments are bound in the order listed after each lambda, and that order has to match the
 * lambda's parameters.
 */
#include "commands/async_params.h"
#include "commands/command_handlers.h"
#include "ssh/settings_secrets.h"
#include "ssh/sftp/relay_task.h"
#include "ssh/sftp/sftp_consumer_map.h"
#include "ssh/sftp_consumer_pool.h"

namespace commands {
namespace {

using Consumers = std::shared_ptr<ssh::SftpConsumerMap>;

const State<&AppState::consumers> kConsumers{"consumers"};
// The key reads tabId, but the handlers pass the number on as the id to send to within the
// consumer map. Release takes its id from consumerId instead.
const Arg<std::uint64_t> kConsumerTab{"tabId"};
const Arg<std::string> kPath{"path"};
// Comes from the call and is handed on unchanged by remove, download, upload and relay, so the
// caller knows the number before the reply arrives.
const Arg<std::uint64_t> kTransferId{"transferId"};

// The reply of a request: its outcome as the command's answer.
template <class T>
ssh::SftpReply<T> answer_with(ReplySender reply) {
  // The sender is moved into the callback, so the answer can be sent after the handler has
  // returned. T has to match the result of the request it is packed into: Stat takes
  // wire::SftpEntry, while Mkdir takes void and so answers null on success.
  return ssh::SftpReply<T>([reply = std::move(reply)](lib::Result<T> outcome) { reply(make_reply(outcome)); });
}

}  // namespace

Reply handle_sftp_acquire(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& window, const std::shared_ptr<ssh::SftpConsumerPool>& pool, const Consumers& consumers,
         wire::SshConnectConfig&& config) {
        // The pool keeps its own copy; the decoded secrets go with the call.
        const ssh::WipedAtScopeEnd wiped(config);
        // The return value is built before wiped is destroyed, so the config is still whole while
        // acquire_sftp reads it.
        return make_reply(lib::Result<std::uint64_t>(pool->acquire_sftp(window, config, consumers)));
      },
      Window{}, State<&AppState::sftp_pool>{"pool"}, kConsumers, Arg<wire::SshConnectConfig>{"config"});
}

Reply handle_sftp_release(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<ssh::SftpConsumerPool>& pool, const Consumers& consumers, std::uint64_t consumer_id) {
        pool->release_sftp(*consumers, consumer_id);
        // Nothing from release_sftp reaches the caller: once the arguments are bound, the reply is
        // a success with null for whatever id was given.
        return make_reply(lib::Result<void>());
      },
      State<&AppState::sftp_pool>{"pool"}, kConsumers, Arg<std::uint64_t>{"consumerId"});
}

// The lambda returns nothing; its answer is the later call to the sender it was given. The request
// handlers below follow the same pattern and differ in their fields and in the type they answer
// with.
void handle_sftp_list_dir(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string path) {
        // The map is lent for this call only, whereas the request owns its path and its callback.
        ssh::send_sftp_request(*consumers, id,
                               ssh::sftp_request::ListDir{std::move(path), answer_with<std::vector<wire::SftpEntry>>(reply)});
      },
      kConsumers, kConsumerTab, kPath);
}

void handle_sftp_stat(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string path) {
        ssh::send_sftp_request(*consumers, id, ssh::sftp_request::Stat{std::move(path), answer_with<wire::SftpEntry>(reply)});
      },
      kConsumers, kConsumerTab, kPath);
}

void handle_sftp_realpath(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string path) {
        ssh::send_sftp_request(*consumers, id,
                               ssh::sftp_request::Realpath{std::move(path), answer_with<std::string>(reply)});
      },
      kConsumers, kConsumerTab, kPath);
}

void handle_sftp_mkdir(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string path) {
        // There is no value to report, so the page sees null on success and the error's text on
        // failure.
        ssh::send_sftp_request(*consumers, id, ssh::sftp_request::Mkdir{std::move(path), answer_with<void>(reply)});
      },
      kConsumers, kConsumerTab, kPath);
}

void handle_sftp_rename(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string from, std::string to) {
        // Both paths are plain strings, so the compiler would not notice a swap: from comes first
        // here, in the lambda and in the binding list.
        ssh::send_sftp_request(*consumers, id,
                               ssh::sftp_request::Rename{std::move(from), std::move(to), answer_with<void>(reply)});
      },
      kConsumers, kConsumerTab, Arg<std::string>{"from"}, Arg<std::string>{"to"});
}

void handle_sftp_remove(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string path, bool is_dir,
         std::uint64_t transfer_id) {
        // is_dir is the caller's word on what the path is; nothing is looked up here before the
        // request goes out.
        ssh::send_sftp_request(*consumers, id,
                               ssh::sftp_request::Remove{std::move(path), is_dir, transfer_id, answer_with<void>(reply)});
      },
      kConsumers, kConsumerTab, kPath, Arg<bool>{"isDir"}, kTransferId);
}

void handle_sftp_download(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string remote, std::string local,
         std::uint64_t transfer_id) {
        // The source comes before the destination: remote then local here, local then remote in an
        // upload.
        ssh::send_sftp_request(*consumers, id,
                               ssh::sftp_request::Download{std::move(remote), std::move(local), transfer_id,
                                                           answer_with<void>(reply)});
      },
      kConsumers, kConsumerTab, Arg<std::string>{"remote"}, Arg<std::string>{"local"}, kTransferId);
}

void handle_sftp_upload(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const Consumers& consumers, std::uint64_t id, std::string local, std::string remote,
         std::uint64_t transfer_id) {
        ssh::send_sftp_request(*consumers, id,
                               ssh::sftp_request::Upload{std::move(local), std::move(remote), transfer_id,
                                                         answer_with<void>(reply)});
      },
      kConsumers, kConsumerTab, Arg<std::string>{"local"}, Arg<std::string>{"remote"}, kTransferId);
}

// A relay names two consumers, so it cannot be sent as a request to one of them. It runs as a job
// of its own, with the emitter and the window label beside the two ids and paths.
void handle_sftp_relay(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const std::shared_ptr<const tab::TabServices>& app, std::string window,
         const Consumers& consumers, std::uint64_t src_tab, std::string src_path, std::uint64_t dst_tab,
         std::string dst_path, std::uint64_t transfer_id) {
        // The job gets the shared pointer and not just the map behind it. answer_with does not fit
        // here because this reply takes a second argument, the text for a dropped task; the sender
        // is moved, as this is its last use.
        ssh::start_relay(ssh::RelayJob{
            app->emitter, std::move(window), consumers, src_tab, std::move(src_path), dst_tab, std::move(dst_path),
            transfer_id,
            ssh::SftpReply<void>([reply = std::move(reply)](lib::Result<void> outcome) { reply(make_reply(outcome)); },
                                 "relay task dropped")});
      },
      State<&AppState::tabs>{"app"}, Window{}, kConsumers, Arg<std::uint64_t>{"srcTab"}, Arg<std::string>{"srcPath"},
      Arg<std::uint64_t>{"dstTab"}, Arg<std::string>{"dstPath"}, kTransferId);
}

}  // namespace commands
