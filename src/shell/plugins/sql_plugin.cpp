// "sql": the page's connection to the application database. Only the app's
// own database URL opens; statements take $1, $2, ... bound by name and are
// held to the session's statement policy.
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "db/sql_migration.h"
#include "db/sql_session.h"
#include "lib/data_dir.h"
#include "shell/bounded_worker.h"
#include "shell/plugins/plugins.h"

namespace shell {
namespace {

class SqlPlugin final : public Plugin {
 public:
  explicit SqlPlugin(std::vector<db::SqlMigration> migrations) : migrations_(std::move(migrations)) {
    // The page's first load then finds the database open and its tables read.
    worker_.post([this] { open_ahead(); });
  }

  std::string_view name() const override { return "sql"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    if (op != "load" && op != "execute" && op != "select" && op != "close") {
      reply.fail(call.name + " is not available");
      return;
    }
    std::string db = call.args.at("db").get<std::string>();
    std::string query = op == "execute" || op == "select" ? call.args.at("query").get<std::string>() : "";
    nlohmann::json values = call.args.value("values", nlohmann::json::array());
    const bool queued = worker_.post([this, op = std::string(op), db = std::move(db), query = std::move(query),
                                      values = std::move(values), reply] {
      run(op, db, query, values, reply);
    });
    if (!queued) reply.fail("too many SQL calls are waiting; " + call.name + " was not run");
  }

 private:
  // Worker thread only, like sessions_.
  void run(const std::string& op, const std::string& db, const std::string& query, const nlohmann::json& values,
           const Reply& reply) {
    if (op == "load") {
      load(db, reply);
      return;
    }
    if (op == "close") {
      reply.ok(sessions_.erase(db) > 0);
      return;
    }
    const auto it = sessions_.find(db);
    if (it == sessions_.end()) {
      reply.fail("database " + db + " is not loaded");
      return;
    }
    if (op == "execute") {
      auto done = it->second->execute(query, values);
      if (!done) return reply.fail(lib::to_string(done.error()));
      const auto& r = done.value();
      // 0 stands for "nothing inserted", as the page's numeric field expects.
      reply.ok(nlohmann::json::array({r.rows_affected, r.last_insert_id.value_or(0)}));
    } else {
      auto rows = it->second->select(query, values);
      if (!rows) return reply.fail(lib::to_string(rows.error()));
      reply.ok_json_text(std::move(rows.value()));
    }
  }

  void load(const std::string& db, const Reply& reply) {
    if (!sessions_.contains(db)) {
      auto own = lib::db_url();
      if (!own) return reply.fail("resolve the database URL: " + lib::to_string(own.error()));
      if (db != own.value().text) return reply.fail("only the application's database can be loaded, not " + db);
      // Only the app's own database gets here, the one opened ahead.
      auto session = std::exchange(opened_ahead_, nullptr);
      if (!session) {
        auto opened = open_session(db);
        if (!opened) return reply.fail(lib::to_string(opened.error()));
        session = opened.value();
      }
      sessions_.emplace(db, std::move(session));
    }
    reply.ok(db);
  }

  // Before the page asks: the migrations applied and the tables read while
  // the page is still loading, kept for its load (until then the database is
  // not loaded for the page). A failure here is the page's load's to report
  // when it tries again.
  void open_ahead() {
    auto own = lib::db_url();
    if (!own) return;
    auto opened = open_session(own.value().text);
    if (!opened) return;
    opened_ahead_ = opened.value();
    if (auto read = opened_ahead_->read_tables(); !read) {
      std::fprintf(stderr, "[sql] reading the tables ahead failed: %s\n", lib::to_string(read.error()).c_str());
    }
  }

  lib::Result<std::shared_ptr<db::SqlSession>> open_session(const std::string& db) {
    if (auto dir = lib::ensure_data_dir(); !dir) return dir.error();
    auto session = db::SqlSession::open(db, migrations_);
    if (!session) return lib::AppError::Other{"open " + db + ": " + lib::to_string(session.error())};
    return session.value();
  }

  const std::vector<db::SqlMigration> migrations_;
  std::map<std::string, std::shared_ptr<db::SqlSession>> sessions_;
  std::shared_ptr<db::SqlSession> opened_ahead_;  // worker thread only
  BoundedWorker worker_{"tolmo-sql"};  // last: joined before sessions_ goes
};

}  // namespace

std::unique_ptr<Plugin> make_sql_plugin(std::vector<db::SqlMigration> migrations) {
  return std::make_unique<SqlPlugin>(std::move(migrations));
}

}  // namespace shell
