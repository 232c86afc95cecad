#pragma once

#include <cstddef>
#include <string>

#include "db/sqlite_statement.h"
#include "lib/json_writer.h"

namespace db {

// A result's rows written straight into the JSON text the page receives: an
// array of objects keyed by column name in column order; integers, reals,
// texts and null as themselves, blobs as arrays of byte values. The text is
// held to a number of bytes as it grows, so a blob, which takes up to four
// characters a byte, is weighed as it travels, not by its own size.
class ResultText {
 public:
  explicit ResultText(std::size_t most_bytes);

  // Appends the statement's current row; false, and nothing more is written,
  // once the text would pass its bound.
  bool add_row(const SqliteStatement& statement);

  // The whole array.
  std::string take();

 private:
  bool add_blob(std::span<const unsigned char> bytes);
  bool within() const { return writer_.text().size() + 1 <= most_bytes_; }

  lib::JsonWriter writer_;
  std::size_t most_bytes_;
};

}  // namespace db
