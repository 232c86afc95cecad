#pragma once

#include <future>
#include <memory>
#include <utility>

#include "lib/result.h"
#include "sftp/client.h"
#include "ssh/sftp/sftp_session.h"

// SFTP operations for threads that may wait: the worker and the transfers.
// The operation starts on the session's thread; its answer is waited for
// on the caller's.
namespace ssh {

// Starts `start(client, done)` on the session and hands back its answer to come.
template <class T, class Start>
std::future<lib::Result<T>> sftp_start(SftpSession& session, Start start) {
  auto promise = std::make_shared<std::promise<lib::Result<T>>>();
  auto answer = promise->get_future();
  session.post([promise, start = std::move(start)](sftp::Client& client) mutable {
    start(client, [promise](lib::Result<T> outcome) { promise->set_value(std::move(outcome)); });
  });
  return answer;
}

// Runs one operation and waits for its answer.
template <class T, class Start>
lib::Result<T> sftp_call(SftpSession& session, Start start) {
  return sftp_start<T>(session, std::move(start)).get();
}

}  // namespace ssh
