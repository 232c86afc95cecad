/*
 * Builds a size-bounded JSON array row by row: the constructor opens it, add_row() appends objects
 * and take() closes it. After add_row() returns false the text may stop inside an object, so it
 * must be discarded rather than taken.
 */
#include "db/result_text.h"

#include <sqlite3.h>

namespace db {
namespace {

// The characters a byte takes in the array: its digits and a comma.
std::size_t blob_text_bytes(std::span<const unsigned char> bytes) {
  // Two for the brackets. Bytes 7, 42 and 255 give 2+2+3+4 = 11, one more than "[7,42,255]" needs,
  // as the last has no comma.
  std::size_t size = 2;
  for (unsigned char b : bytes) size += b >= 100 ? 4 : b >= 10 ? 3 : 2;
  return size;
}

}  // namespace

ResultText::ResultText(std::size_t most_bytes) : most_bytes_(most_bytes) { writer_.begin_array(); }

bool ResultText::add_row(const SqliteStatement& statement) {
  writer_.begin_object();
  for (int column = 0; column < statement.column_count(); ++column) {
    writer_.key(statement.column_name(column));
    switch (statement.column_type(column)) {
      case SQLITE_INTEGER: writer_.value(statement.column_int64(column)); break;
      case SQLITE_FLOAT: writer_.value(statement.column_double(column)); break;
      case SQLITE_TEXT: writer_.value(statement.column_text(column)); break;
      case SQLITE_BLOB:
        if (!add_blob(statement.column_blob(column))) return false;
        break;
      default: writer_.null();
    }
    if (!within()) return false;
  }
  writer_.end_object();
  return within();
}

bool ResultText::add_blob(std::span<const unsigned char> bytes) {
  // Weighed before writing, so an oversized blob never expands in memory.
  if (writer_.text().size() + blob_text_bytes(bytes) > most_bytes_) return false;
  writer_.byte_array(bytes);
  return true;
}

std::string ResultText::take() {
  writer_.end_array();
  return writer_.take();
}

}  // namespace db
