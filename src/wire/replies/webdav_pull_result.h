#pragma once

#include <optional>
#include <string>

#include "lib/json_writer.h"

namespace wire {

// The outcome of fetching the sync document.
struct WebdavPullResult {
  bool not_modified = false;  // unchanged since the given ETag
  std::optional<std::string> data;  // the decrypted document text
  std::optional<std::string> etag;
};

void write_json(lib::JsonWriter& out, const WebdavPullResult& result);

}  // namespace wire
