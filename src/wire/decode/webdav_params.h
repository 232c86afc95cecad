#pragma once

#include <string>

#include "commands/wire/decoder.h"

namespace commands {

// The WebDAV collection and its login for the sync commands.
struct WebdavParams {
  std::string url;
  std::string username;
  std::string password;

  friend bool operator==(const WebdavParams&, const WebdavParams&) = default;
};

}  // namespace commands

template <>
struct commands::wire::Decoder<commands::WebdavParams> {
  static lib::Result<WebdavParams> decode(const Json& value);
};
