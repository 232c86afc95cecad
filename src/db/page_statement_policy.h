#pragma once
// What a statement from the page may not do on its connection, which is
// meant for plain statements on the app's own tables: ATTACH and DETACH
// (another file, anywhere), VACUUM (VACUUM INTO writes a copy to any path),
// PRAGMA other than a few schema reads (writable_schema corrupts the file,
// others change how it is kept), CREATE VIRTUAL TABLE, CREATE TRIGGER and
// CREATE VIEW (kept in the file, they run later), and fts3_tokenizer(),
// which hands out and takes native function pointers.
#include <optional>
#include <string>

#include "lib/result.h"

namespace db {

class SqliteHandle;

class PageStatementPolicy {
 public:
  // The refused action as the page is told it ("ATTACH", "PRAGMA
  // writable_schema"), or nothing when SQLite's authorizer action `action`
  // with its two detail arguments may go ahead. `running` is true while a
  // statement steps rather than compiles.
  static std::optional<std::string> refusal(int action, const char* first, const char* second, bool running);

  // Turns off the connection's native-pointer and schema-corruption
  // features and makes this policy the authorizer of its statements; the
  // policy must outlive the handle.
  lib::Result<void> install(SqliteHandle& handle);

  void set_running(bool running) { running_ = running; }
  // The refusal that failed the last statement, cleared by the call.
  std::optional<std::string> take_refusal();

 private:
  static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                       const char* trigger);

  bool running_ = false;
  std::optional<std::string> refused_;
};

}  // namespace db
