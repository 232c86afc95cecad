#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ssh/pooled_connection.h"

namespace ssh {

// Opens a direct-tcpip channel on the session a forward was started with;
// once that session is gone every open fails as lost.
using DirectTcpipOpener = std::function<void(ChannelRequest::DirectTcpip target, PooledConnection::Opened done)>;

// Told of every channel open that failed for a forward's client.
using OpenFailed = std::function<void(const ChannelOpened& opened)>;

// Opens a direct-tcpip channel to `host`:`port` (originator 127.0.0.1:0)
// and waits for the server's answer.
ChannelOpened open_direct_tcpip(const DirectTcpipOpener& open, const std::string& host, std::uint16_t port);

// Runs `body` on a thread of its own ("ssh-forward"); false when none could
// be started.
bool start_forward_thread(std::function<void()> body);

// One connection accepted by a local forward: a channel to the forward's
// target, then the pump. A refused open closes the socket and is told to
// `failed`.
void serve_local_forward_conn(const DirectTcpipOpener& open, const std::string& host, std::uint16_t port, int fd,
                              const OpenFailed& failed);

// One forwarded-tcpip channel the server opened for a remote forward: a
// TCP connection to the local target, then the pump.
void serve_remote_forward_channel(const std::string& host, std::uint16_t port, std::shared_ptr<Channel> channel);

}  // namespace ssh
