#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sftp/client.h"

namespace sftp {

// What one listing may hold: a server that never ends its listing, or sends
// huge names, must not fill the memory.
inline constexpr std::size_t kMaxListingEntries = 1'000'000;
inline constexpr std::size_t kMaxListingBytes = 64 * 1024 * 1024;

struct ListingLimits {
  std::size_t max_entries = kMaxListingEntries;
  // Counted per name: the name, the path a reader builds from it and the
  // entry's own bookkeeping.
  std::size_t max_bytes = kMaxListingBytes;
};

// Reads the directory `path` whole: OPENDIR, READDIR until the server ends
// it, CLOSE. The names come in the server's order, without those that are
// not child names (see is_child_name). Any failure, including the CLOSE,
// fails the whole listing, and so does one past `limits` ("sftp: the
// listing of "/path" has more than 1000000 names", "... holds more than
// 64 MiB").
void read_whole_dir(Client& client, std::string path, Client::Done<std::vector<NameEntry>> done,
                    ListingLimits limits = {});

}  // namespace sftp
