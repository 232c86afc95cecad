#pragma once

#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// The outcome of fetching the sync document.
struct WebdavPullResult {
  bool not_modified = false;  // still the version the given tag names
  std::optional<std::string> data;  // the decrypted document text
  std::optional<std::string> etag;  // the tag of the version fetched
};

void write_json(lib::JsonWriter& out, const WebdavPullResult& result);

}  // namespace wire
