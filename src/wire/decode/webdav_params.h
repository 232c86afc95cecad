#pragma once

#include <string>

#include "wire/decode/decoder.h"

namespace wire {

// The WebDAV collection and its login for the sync commands.
struct WebdavParams {
  std::string url;
  std::string username;
  std::string password;

  friend bool operator==(const WebdavParams&, const WebdavParams&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::WebdavParams> {
  static lib::Result<WebdavParams> decode(const Json& value);
};
