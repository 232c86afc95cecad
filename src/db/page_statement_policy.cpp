#include "db/page_statement_policy.h"

#include <sqlite3.h>

#include <array>

#include "db/sqlite_handle.h"

namespace db {
namespace {

// SQL names compare without regard to ASCII case.
bool same_name(const char* name, const char* expected) { return name != nullptr && sqlite3_stricmp(name, expected) == 0; }

// Schema reads that name a table or index; they change nothing.
constexpr std::array<const char*, 6> k_schema_reads = {"table_info", "table_xinfo", "index_list",
                                                        "index_info", "index_xinfo", "foreign_key_list"};

bool harmless_pragma(const char* name, const char* value) {
  for (const char* read : k_schema_reads) {
    if (same_name(name, read)) return true;
  }
  // Read, not set: a value would change it.
  return same_name(name, "user_version") && value == nullptr;
}

}  // namespace

std::optional<std::string> PageStatementPolicy::refusal(int action, const char* first, const char* second,
                                                        bool running) {
  switch (action) {
    case SQLITE_FUNCTION:
      if (same_name(second, "fts3_tokenizer")) return "fts3_tokenizer()";
      return std::nullopt;
    case SQLITE_PRAGMA:
      if (harmless_pragma(first, second)) return std::nullopt;
      return "PRAGMA " + std::string(first != nullptr ? first : "");
    // VACUUM has no action of its own: it attaches the copy it builds while
    // it runs, so an attach asked for then is VACUUM's.
    case SQLITE_ATTACH: return running ? "VACUUM" : "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_CREATE_VTABLE: return "CREATE VIRTUAL TABLE";
    // Both stay in the file and run later inside other statements (a
    // trigger on every write); the page's own code makes neither.
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER: return "CREATE TRIGGER";
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW: return "CREATE VIEW";
    default: return std::nullopt;
  }
}

lib::Result<void> PageStatementPolicy::install(SqliteHandle& handle) {
  if (auto off = handle.set_db_config(SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, false, "fts3_tokenizer"); !off) {
    return off.error();
  }
  if (auto on = handle.set_db_config(SQLITE_DBCONFIG_DEFENSIVE, true, "defensive mode"); !on) {
    return on.error();
  }
  handle.set_authorizer(&PageStatementPolicy::authorize, this);
  return {};
}

std::optional<std::string> PageStatementPolicy::take_refusal() {
  std::optional<std::string> refused = std::move(refused_);
  refused_.reset();
  return refused;
}

int PageStatementPolicy::authorize(void* self, int action, const char* first, const char* second, const char*,
                                   const char*) {
  auto* policy = static_cast<PageStatementPolicy*>(self);
  std::optional<std::string> refused = refusal(action, first, second, policy->running_);
  if (!refused) return SQLITE_OK;
  if (!policy->refused_) policy->refused_ = std::move(refused);
  return SQLITE_DENY;
}

}  // namespace db
