#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/result.h"

namespace webdav {

// What one request may cost: its whole time, connecting to the last body
// byte, and the body it keeps.
struct TransferLimits {
  std::chrono::milliseconds total_time{30'000};
  // A sync document is a few hundred kilobytes of hosts and keys; a server
  // sending more is not sending one, and would otherwise fill memory.
  std::size_t max_body = std::size_t{32} << 20;
};

struct HttpRequest {
  std::string method;  // "PROPFIND", "PUT", "GET", "HEAD", "DELETE"
  std::string url;
  // "Name: value": fixed texts, or a tag etag_header let through.
  std::vector<std::string> headers;
  std::span<const std::uint8_t> body;
  // Answered as the server asks (Digest or Basic), only when the user name
  // is not empty.
  std::string username;
  std::string password;
  bool read_body = false;
};

struct HttpReply {
  long status = 0;
  // The first ETag header, or nullopt when absent or not acceptable.
  std::optional<std::string> etag;
  std::vector<std::uint8_t> body;
  // The body grew past the limit; the transfer stopped there.
  bool body_too_large = false;
};

// Sends one request on a connection of its own and waits for the reply;
// redirects are not followed. A transport failure is AppError::Other with
// `context`, ": ", the client's description and its detail, if any.
lib::Result<HttpReply> exchange(const HttpRequest& request, const TransferLimits& limits,
                                const std::string& context);

}  // namespace webdav
