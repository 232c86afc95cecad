// Two devices syncing one address book through each real WebDAV server the
// sync has to cope with: Apache (honours upload conditions), rclone and
// nginx (ignore them; nginx tags by modification second and size), and
// nginx without ETags. Each cycle runs as the page's does: pull, merge,
// push, and pull-merge-push again after a conflict.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <sstream>

#include "sync/dav_request.h"
#include "sync/webdav_sync.h"
#include "tests/webdav_fixture/webdav_peers.h"

namespace {

namespace fs = std::filesystem;
using webdav::testing::DavPeer;
using wire::WebdavParams;

constexpr std::string_view kPass = "two devices, one folder";
// The cheapest key derivation: the tests are about the transfers.
const age::EncryptOptions kQuickSeal{1};

template <class R>
std::string outcome(const R& result) {
  return result ? std::string("ok") : lib::to_string(result.error());
}

// An address book reduced to what merging needs: entry name -> (stamp,
// value); the later stamp wins, as the page's updated_at does.
using Book = std::map<std::string, std::pair<int, std::string>>;

std::string text_of(const Book& book) {
  std::string text;
  for (const auto& [name, entry] : book) text += name + " " + std::to_string(entry.first) + " " + entry.second + "\n";
  return text;
}

Book book_of(const std::string& text) {
  Book book;
  std::istringstream lines(text);
  std::string name;
  int stamp = 0;
  std::string value;
  while (lines >> name >> stamp >> value) book[name] = {stamp, value};
  return book;
}

void merge_into(Book& local, const Book& remote) {
  for (const auto& [name, entry] : remote) {
    const auto mine = local.find(name);
    if (mine == local.end() || entry > mine->second) local[name] = entry;
  }
}

struct Device {
  WebdavParams params;
  Book book;
  std::optional<std::string> tag;  // the page's "last_etag"
  bool changed = false;            // local edits no cycle has carried yet

  void edit(const std::string& name, int stamp, const std::string& value) {
    book[name] = {stamp, value};
    changed = true;
  }

  lib::Result<std::optional<std::string>> push(const std::optional<std::string>& base) const {
    return webdav::sync_webdav_push(params, std::string(kPass), text_of(book), base, {}, kQuickSeal);
  }

  // One cycle; "ok" or the error that ended it.
  std::string sync() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const auto cached = changed || attempt > 0 ? std::nullopt : tag;
      auto pulled = webdav::sync_webdav_pull(params, std::string(kPass), cached);
      if (!pulled) return outcome(pulled);
      if (pulled.value().not_modified) return "ok";
      const std::optional<std::string>& data = pulled.value().data;
      merge_into(book, data ? book_of(*data) : Book{});
      if (!data || text_of(book) != *data) {
        auto pushed = push(pulled.value().etag);
        if (outcome(pushed) == "SYNC_CONFLICT") continue;
        if (!pushed) return outcome(pushed);
        tag = pushed.value();
      } else {
        tag = pulled.value().etag;
      }
      changed = false;
      return "ok";
    }
    return "SYNC_CONFLICT three times";
  }
};

struct Server {
  std::string name;
  std::function<std::unique_ptr<DavPeer>()> start;
  bool honours_conditions;
  bool tags_by_second_and_size;
};

const Server kServers[] = {
    {"Apache", [] { return std::make_unique<webdav::testing::ApacheDav>(); }, true, false},
    {"Rclone", [] { return std::make_unique<webdav::testing::RcloneDav>(); }, false, false},
    {"Nginx", [] { return std::make_unique<webdav::testing::NginxDav>(true); }, false, true},
    {"NginxWithoutEtags", [] { return std::make_unique<webdav::testing::NginxDav>(false); }, false, false},
};

class TwoDevices : public ::testing::TestWithParam<Server> {
 protected:
  WebdavParams login() const { return {peer->url("sync/"), "alice", "s3cret"}; }

  // Both devices hold `expected`, and so does the server.
  void expect_converged(const Book& expected) {
    EXPECT_EQ(text_of(a.book), text_of(expected));
    EXPECT_EQ(text_of(b.book), text_of(expected));
    auto stored = webdav::sync_webdav_pull(login(), std::string(kPass), std::nullopt);
    ASSERT_TRUE(stored) << outcome(stored);
    EXPECT_EQ(stored.value().data, text_of(expected));
  }

  std::optional<std::string> server_etag() {
    auto head = webdav::exchange(webdav::dav_request("HEAD", peer->url("sync/tolmo-sync.age"), login()), {}, "head");
    EXPECT_TRUE(head) << outcome(head);
    return head ? head.value().etag : std::nullopt;
  }

  std::unique_ptr<DavPeer> peer = GetParam().start();
  Device a{login(), {}, std::nullopt};
  Device b{login(), {}, std::nullopt};
};

TEST_P(TwoDevices, ConnectionTestSaysWhetherStaleUploadsAreRefused) {
  const std::string got = outcome(webdav::sync_webdav_test(login()));
  if (GetParam().honours_conditions) {
    EXPECT_EQ(got, "ok");
  } else {
    EXPECT_TRUE(got.starts_with("connection test: the folder is reachable, but the server ignores If-None-Match "
                                "and If-Match on uploads (PUT)"))
        << got;
  }
  for (const auto& entry : fs::directory_iterator(peer->file("sync"))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("tolmo-sync-probe-")) << entry.path();
  }
}

TEST_P(TwoDevices, AStalePushIsRefusedAndBothEndMerged) {
  a.edit("web", 1, "a");
  ASSERT_EQ(a.sync(), "ok");
  ASSERT_EQ(b.sync(), "ok");
  b.edit("db", 1, "b");
  a.edit("git", 1, "a");
  ASSERT_EQ(a.sync(), "ok");
  // B uploads onto the version it saw, which A has replaced since.
  EXPECT_EQ(outcome(b.push(b.tag)), "SYNC_CONFLICT");
  ASSERT_EQ(b.sync(), "ok");
  ASSERT_EQ(a.sync(), "ok");
  expect_converged({{"web", {1, "a"}}, {"db", {1, "b"}}, {"git", {1, "a"}}});
}

TEST_P(TwoDevices, ACreateOnlyPushOverAnExistingDocumentIsRefusedAndBothEndMerged) {
  a.edit("web", 1, "a");
  ASSERT_EQ(a.sync(), "ok");
  // B has never seen a document and asks to create one.
  b.edit("db", 1, "b");
  EXPECT_EQ(outcome(b.push(std::nullopt)), "SYNC_CONFLICT");
  ASSERT_EQ(b.sync(), "ok");
  ASSERT_EQ(a.sync(), "ok");
  expect_converged({{"web", {1, "a"}}, {"db", {1, "b"}}});
}

TEST_P(TwoDevices, TwoSameLengthVersionsWithinOneSecondAreToldApart) {
  a.edit("web", 1, "web1");
  ASSERT_EQ(a.sync(), "ok");
  struct stat first {};
  ASSERT_EQ(::stat(peer->file("sync/tolmo-sync.age").c_str(), &first), 0);
  const auto first_tag = server_etag();
  ASSERT_EQ(b.sync(), "ok");
  a.edit("web", 2, "web2");
  ASSERT_EQ(a.sync(), "ok");
  // The second version lands within the first one's second: same length,
  // same modification time.
  const timespec times[2] = {first.st_atim, first.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, peer->file("sync/tolmo-sync.age").c_str(), times, 0), 0);
  if (GetParam().tags_by_second_and_size) {
    EXPECT_EQ(server_etag(), first_tag);
  }
  ASSERT_EQ(b.sync(), "ok");
  expect_converged({{"web", {2, "web2"}}});
}

INSTANTIATE_TEST_SUITE_P(Servers, TwoDevices, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& info) { return info.param.name; });

}  // namespace
