#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sftp/client.h"

namespace sftp {

// More names than this in one directory fail the listing: a server that
// never ends its listing must not fill the memory.
inline constexpr std::size_t kMaxListingEntries = 1'000'000;

// Reads the directory `path` whole: OPENDIR, READDIR until the server ends
// it, CLOSE. The names come in the server's order, without those that are
// not child names (see is_child_name). Any failure, including the CLOSE,
// fails the whole listing; a listing over `max_entries` names fails with
// "sftp: listing too large".
void read_whole_dir(Client& client, std::string path, Client::Done<std::vector<NameEntry>> done,
                    std::size_t max_entries = kMaxListingEntries);

}  // namespace sftp
