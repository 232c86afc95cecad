#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace lib {

// How a file of the data folder may be reached when a symbolic link stands
// at its name.
enum class DataFileLinks {
  // Never through a link: the folder's own files are written by name.
  Refuse,
  // Through a link to a regular file of this user's own (a config file kept
  // with the user's dotfiles), read and replaced where it is.
  ToOwnRegularFile,
};

// The path to read or replace for the data-folder file `path`: the path
// itself when nothing is there yet or a regular file of this user is; with
// DataFileLinks::ToOwnRegularFile, the file a link leads to when that is a
// regular file of this user. Anything else is refused with AppError::Io
// "{doing} {path}: ..." naming why (a symbolic link, a link to nothing, not a
// regular file, or a file of another user), so that a device, a FIFO, a
// socket or another user's file is never replaced or read as Tolmo's own.
Result<std::filesystem::path> data_file_target(const std::filesystem::path& path, DataFileLinks links,
                                               std::string_view doing);

}  // namespace lib
