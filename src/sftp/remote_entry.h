#pragma once

#include <string_view>
#include <vector>

#include "wire/replies/sftp_entry.h"
#include "sftp/file_attrs.h"
#include "sftp/server_packet.h"

namespace sftp {

// The entry for `name` of a listing of `dir` (the directory path exactly as
// the request gave it), from the attributes the listing carried.
wire::SftpEntry listing_entry(std::string_view dir, const NameEntry& name);

// The entry `sftp_stat` answers for `path`: named by its last component.
wire::SftpEntry stat_entry(std::string_view path, const FileAttrs& attrs);

// The order of a listing: directories first, then names lower-cased with the
// full Unicode mapping compared byte by byte.
bool cmp_sftp_entries(const wire::SftpEntry& a, const wire::SftpEntry& b);

// Sorts a listing into that order; entries equal under it keep their order.
void sort_listing(std::vector<wire::SftpEntry>& entries);

// A listing as the page gets it: entries formed and sorted.
std::vector<wire::SftpEntry> listing_entries(std::string_view dir, const std::vector<NameEntry>& names);

}  // namespace sftp
