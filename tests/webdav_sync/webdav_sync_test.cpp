#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>

#include "age/age_file.h"
#include "commands/tests/dispatch_harness.h"
#include "sync/dav_request.h"
#include "sync/webdav_sync.h"
#include "tests/webdav_fixture/webdav_peers.h"

namespace {

namespace fs = std::filesystem;
using wire::WebdavParams;
using wire::WebdavPullResult;
using webdav::testing::ApacheDav;
using webdav::testing::DavAuth;
using webdav::testing::DavCertificate;
using webdav::testing::MisbehavingDav;

constexpr std::string_view kPass = "sync pass phrase";
// The cheapest key derivation, where a test is about the transfers.
const age::EncryptOptions kQuickSeal{1};

template <class R>
std::string outcome(const R& result) {
  return result ? std::string("ok") : lib::to_string(result.error());
}

std::string read_file(const fs::path& path) { return lib::testing::read_text(path); }

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string encrypted(std::string_view text) {
  auto sealed = age::age_encrypt(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), kPass,
                                 {1});
  EXPECT_TRUE(sealed);
  return std::string(sealed.value().begin(), sealed.value().end());
}

class ApacheSync : public ::testing::Test {
 protected:
  WebdavParams alice(const std::string& path = "sync/") const { return {dav.url(path), "alice", "s3cret"}; }

  // Apache tags a file changed within the current second weakly; a time in
  // the future keeps the document in that state for as long as a test runs.
  void keep_document_just_changed() {
    const fs::path file = dav.file("sync/tolmo-sync.age");
    const utimbuf times{std::time(nullptr) + 3600, std::time(nullptr) + 3600};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
  }

  lib::Result<WebdavPullResult> pull(const std::optional<std::string>& cached, std::string_view pass = kPass) {
    return webdav::sync_webdav_pull(alice(), std::string(pass), cached);
  }

  ApacheDav dav;
};

TEST_F(ApacheSync, CollectionTestNamesEachFailure) {
  const std::string no_server = "http://127.0.0.1:" + std::to_string(webdav::testing::free_port()) + "/";
  const struct {
    std::string name;
    WebdavParams params;
    std::string error;  // a prefix for transport failures, else exact; "ok" for success
  } cases[] = {
      {"collection", alice(), "ok"},
      {"no trailing slash, spaces around", {"  " + dav.url("sync") + " \n", "alice", "s3cret"}, "ok"},
      {"capital scheme", {"HTTP://127.0.0.1:" + std::to_string(dav.port()) + "/sync", "alice", "s3cret"}, "ok"},
      {"wrong password", {dav.url("sync/"), "alice", "wrong"},
       "connection test failed: server returned 401 Unauthorized \u2014 check the username and password"},
      {"no user name sends no credentials", {dav.url("sync/"), "", "s3cret"},
       "connection test failed: server returned 401 Unauthorized \u2014 check the username and password"},
      {"forbidden folder", alice("sync/forbidden/"),
       "connection test failed: server returned 403 Forbidden \u2014 the account lacks permission on that folder"},
      {"missing folder", alice("sync/missing/"),
       "connection test failed: server returned 404 Not Found \u2014 folder not found, check the URL"},
      {"not WebDAV", alice("plain/"),
       "connection test failed: server returned 405 Method Not Allowed \u2014 the server doesn't look like a WebDAV "
       "collection"},
      {"nobody listening", {no_server, "alice", "s3cret"}, "connection failed: Couldn't connect to server"},
      {"empty URL", {" \t", "alice", "s3cret"}, "WebDAV URL is empty"},
      {"ftp", {"ftp://127.0.0.1/sync/", "alice", "s3cret"}, "WebDAV URL must start with http:// or https://"},
      {"no scheme", {"127.0.0.1/sync/", "alice", "s3cret"}, "invalid WebDAV URL: "},
  };
  for (const auto& c : cases) {
    const std::string got = outcome(webdav::sync_webdav_test(c.params));
    EXPECT_TRUE(got.starts_with(c.error)) << c.name << ": " << got;
  }
}

TEST_F(ApacheSync, PushAndPullFollowTheDocumentsTags) {
  // No document yet.
  auto empty = pull(std::nullopt);
  ASSERT_TRUE(empty) << outcome(empty);
  EXPECT_FALSE(empty.value().not_modified);
  EXPECT_FALSE(empty.value().data || empty.value().etag);

  auto first = webdav::sync_webdav_push(alice(), std::string(kPass), "{\"hosts\":[1]}", std::nullopt);
  ASSERT_TRUE(first) << outcome(first);
  // The server holds ciphertext only.
  const std::string stored = read_file(dav.file("sync/tolmo-sync.age"));
  EXPECT_TRUE(stored.starts_with("age-encryption.org/v1\n"));
  EXPECT_EQ(stored.find("hosts"), std::string::npos);

  // The tag names the stored version by its bytes, whatever the server's ETag.
  auto fetched = pull(std::nullopt);
  ASSERT_TRUE(fetched) << outcome(fetched);
  EXPECT_EQ(fetched.value().data, "{\"hosts\":[1]}");
  ASSERT_TRUE(fetched.value().etag);
  const std::string tag = *fetched.value().etag;
  EXPECT_EQ(first.value(), tag);
  EXPECT_TRUE(tag.starts_with("sha256:")) << tag;

  auto unchanged = pull(tag);
  ASSERT_TRUE(unchanged) << outcome(unchanged);
  EXPECT_TRUE(unchanged.value().not_modified);
  EXPECT_FALSE(unchanged.value().data || unchanged.value().etag);

  // Onto the version we saw: accepted; from a stale tag or as a creation: conflict.
  auto second = webdav::sync_webdav_push(alice(), std::string(kPass), "{\"hosts\":[1,2]}", tag);
  ASSERT_TRUE(second) << outcome(second);
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice(), std::string(kPass), "stale", tag)), "SYNC_CONFLICT");
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice(), std::string(kPass), "create", std::nullopt)), "SYNC_CONFLICT");
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice(), std::string(kPass), "create", std::string())), "SYNC_CONFLICT");
  auto changed = pull(tag);
  ASSERT_TRUE(changed) << outcome(changed);
  EXPECT_EQ(changed.value().data, "{\"hosts\":[1,2]}");
  EXPECT_NE(changed.value().etag, tag);

  EXPECT_EQ(outcome(pull(std::nullopt, "another pass")), "crypto error: incorrect passphrase");
}

TEST_F(ApacheSync, FailuresNameTheStepAndStatus) {
  const std::string before = "untouched";
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice(), "", "doc", std::nullopt)),
            "sync requires an end-to-end encryption passphrase");
  EXPECT_FALSE(fs::exists(dav.file("sync/tolmo-sync.age")));
  EXPECT_EQ(outcome(webdav::sync_webdav_push({dav.url("sync/"), "alice", "no"}, std::string(kPass), "d", std::nullopt)),
            "sync push: server returned 401 Unauthorized \u2014 check the username and password");
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice("sync/missing/"), std::string(kPass), "d", std::nullopt)),
            "sync push: server returned 409 Conflict");
  // A base naming no stored version never reaches a header.
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice(), std::string(kPass), "d", std::string("\"a\"\r\nX-Injected: 1"))),
            "SYNC_CONFLICT");
  EXPECT_EQ(outcome(webdav::sync_webdav_pull({dav.url("sync/"), "bob", "no"}, std::string(kPass), std::nullopt)),
            "sync pull: server returned 401 Unauthorized \u2014 check the username and password");
  EXPECT_EQ(outcome(webdav::sync_webdav_pull(alice("sync/forbidden/"), std::string(kPass), std::nullopt)),
            "sync pull: server returned 403 Forbidden \u2014 the account lacks permission on that folder");

  // An empty document is no document; one that is not text is refused.
  write_file(dav.file("sync/tolmo-sync.age"), "");
  auto empty = pull(std::nullopt);
  ASSERT_TRUE(empty) << outcome(empty);
  EXPECT_FALSE(empty.value().data);
  EXPECT_TRUE(empty.value().etag);
  write_file(dav.file("sync/tolmo-sync.age"), encrypted("\xff\xfe not text"));
  EXPECT_EQ(outcome(pull(std::nullopt)), "sync document is not valid UTF-8");
}

// Another device's PUT lands between ours and our read-back (a server that
// ignores conditions lets it): ours is gone, so the push must say so, and
// the page pulls and merges that document before it uploads again.
TEST_F(ApacheSync, AnotherDevicesPutRightAfterOursIsAConflict) {
  lib::testing::TempDir scratch;
  write_file(scratch.path() / "other.age", encrypted("other device"));
  MisbehavingDav relay(dav.url(""), scratch.path() / "other.age");
  const WebdavParams via_relay{relay.url("race/"), "alice", "s3cret"};

  EXPECT_EQ(outcome(webdav::sync_webdav_push(via_relay, std::string(kPass), "ours", std::nullopt)), "SYNC_CONFLICT");
  auto next = webdav::sync_webdav_pull(via_relay, std::string(kPass), std::nullopt);
  ASSERT_TRUE(next) << outcome(next);
  EXPECT_EQ(next.value().data, "other device");
}

// Servers whose ETags are missing, unusable or only weak: the upload is
// checked against the stored bytes instead, so it still goes through onto
// the version seen and is still refused onto an older one.
TEST(MisbehavingServer, ServersWithoutUsableTagsStillSyncAndRefuseStaleUploads) {
  MisbehavingDav server;
  for (const std::string mode : {"no-etag", "bad-etag", "weak-only", "probe-etag"}) {
    SCOPED_TRACE(mode);
    const WebdavParams params{server.url(mode + "/"), "alice", "s3cret"};
    auto first = webdav::sync_webdav_push(params, std::string(kPass), "first of " + mode, std::nullopt, {}, kQuickSeal);
    ASSERT_TRUE(first) << outcome(first);
    auto pulled = webdav::sync_webdav_pull(params, std::string(kPass), std::nullopt);
    ASSERT_TRUE(pulled) << outcome(pulled);
    EXPECT_EQ(pulled.value().data, "first of " + mode);
    EXPECT_EQ(pulled.value().etag, first.value());
    auto merged = webdav::sync_webdav_push(params, std::string(kPass), "merged", pulled.value().etag, {}, kQuickSeal);
    ASSERT_TRUE(merged) << outcome(merged);
    EXPECT_NE(merged.value(), first.value());
    EXPECT_EQ(outcome(webdav::sync_webdav_push(params, std::string(kPass), "stale", first.value(), {}, kQuickSeal)), "SYNC_CONFLICT");
    auto unchanged = webdav::sync_webdav_pull(params, std::string(kPass), merged.value());
    ASSERT_TRUE(unchanged) << outcome(unchanged);
    EXPECT_TRUE(unchanged.value().not_modified);
  }
}

TEST(MisbehavingServer, AnUploadTheServerDoesNotKeepIsNamed) {
  MisbehavingDav server;
  EXPECT_EQ(outcome(webdav::sync_webdav_push({server.url("forgets/"), "alice", "s3cret"}, std::string(kPass), "doc",
                                             std::nullopt, {}, kQuickSeal)),
            "sync push: the server accepted the upload but holds no document when it is read back, so this folder "
            "cannot be synced to");
}

// Credentials go only to a server that asks for them, in the scheme it
// names: one that never asks never sees them.
TEST(MisbehavingServer, AServerThatDoesNotAskIsSentNoCredentials) {
  MisbehavingDav server;
  auto request = webdav::dav_request("GET", server.url("no-challenge/doc"), {server.url("no-challenge/"), "alice", "s3cret"});
  request.read_body = true;
  auto reply = webdav::exchange(request, {}, "get");
  ASSERT_TRUE(reply) << outcome(reply);
  EXPECT_EQ(reply.value().status, 200);
  EXPECT_EQ(std::string(reply.value().body.begin(), reply.value().body.end()), "none");
}

TEST(MisbehavingServer, BodiesThatAreNoDocumentAreRefused) {
  MisbehavingDav server;
  const auto pull = [&](const std::string& mode, const webdav::TransferLimits& limits) {
    return outcome(webdav::sync_webdav_pull({server.url(mode + "/"), "", ""}, std::string(kPass), std::nullopt, limits));
  };
  // A short limit stands in for the 30 seconds.
  webdav::TransferLimits short_time;
  short_time.total_time = std::chrono::milliseconds(300);
  const std::string stalled = pull("stall", short_time);
  EXPECT_TRUE(stalled.starts_with("sync pull: Timeout was reached")) << stalled;
  EXPECT_EQ(pull("huge", {}), "sync pull: the reply is larger than 32 MiB, which no sync document is");
  EXPECT_EQ(pull("html", {}), "crypto error: age open: not an age v1 file");
}

// Another device's PUT lands between our read of the document and our PUT:
// Apache honours the If-Match on the tag we read, so ours is refused and
// the other device's document stands.
TEST_F(ApacheSync, AnotherDevicesPutBetweenOurReadAndOurWriteIsRefused) {
  lib::testing::TempDir scratch;
  write_file(scratch.path() / "other.age", encrypted("other device"));
  MisbehavingDav relay(dav.url(""), scratch.path() / "other.age");
  const WebdavParams via_relay{relay.url("sneak/"), "alice", "s3cret"};
  auto first = webdav::sync_webdav_push(alice(), std::string(kPass), "first", std::nullopt, {}, kQuickSeal);
  ASSERT_TRUE(first) << outcome(first);
  // A strong tag, as Apache gives one a second after the change.
  const utimbuf past{std::time(nullptr) - 10, std::time(nullptr) - 10};
  ASSERT_EQ(::utime(dav.file("sync/tolmo-sync.age").c_str(), &past), 0);

  EXPECT_EQ(outcome(webdav::sync_webdav_push(via_relay, std::string(kPass), "ours", first.value(), {}, kQuickSeal)),
            "SYNC_CONFLICT");
  auto stored = pull(std::nullopt);
  ASSERT_TRUE(stored) << outcome(stored);
  EXPECT_EQ(stored.value().data, "other device");
}

// A pull within the second after another device's upload sees Apache's
// weak tag, which no If-Match can satisfy; the upload onto that version
// must still go through, not come back as a conflict nobody caused.
TEST_F(ApacheSync, AnUploadRightAfterAnotherDevicesIsNoConflict) {
  ASSERT_EQ(outcome(webdav::sync_webdav_push(alice(), std::string(kPass), "other device", std::nullopt, {}, kQuickSeal)), "ok");
  keep_document_just_changed();
  auto head = webdav::exchange(webdav::dav_request("HEAD", dav.url("sync/tolmo-sync.age"), alice()), {}, "head");
  ASSERT_TRUE(head) << outcome(head);
  ASSERT_TRUE(head.value().etag && head.value().etag->starts_with("W/")) << head.value().etag.value_or("none");
  auto pulled = pull(std::nullopt);
  ASSERT_TRUE(pulled) << outcome(pulled);
  auto pushed = webdav::sync_webdav_push(alice(), std::string(kPass), "merged", pulled.value().etag, {}, kQuickSeal);
  ASSERT_TRUE(pushed) << outcome(pushed);
  auto after = pull(std::nullopt);
  ASSERT_TRUE(after) << outcome(after);
  EXPECT_EQ(after.value().data, "merged");
}

// Apache behind Digest authentication: the same password logs in, and a
// wrong one is still told as one.
TEST(ApacheDigest, ThePasswordThatWorksWithBasicWorksWithDigest) {
  ApacheDav dav({.auth = DavAuth::digest});
  const WebdavParams alice{dav.url("sync/"), "alice", "s3cret"};
  EXPECT_EQ(outcome(webdav::sync_webdav_test(alice)), "ok");
  EXPECT_EQ(outcome(webdav::sync_webdav_test({dav.url("sync/"), "alice", "wrong"})),
            "connection test failed: server returned 401 Unauthorized \u2014 check the username and password");
  auto pushed = webdav::sync_webdav_push(alice, std::string(kPass), "digest doc", std::nullopt, {}, kQuickSeal);
  ASSERT_TRUE(pushed) << outcome(pushed);
  auto pulled = webdav::sync_webdav_pull(alice, std::string(kPass), std::nullopt);
  ASSERT_TRUE(pulled) << outcome(pulled);
  EXPECT_EQ(pulled.value().data, "digest doc");
  EXPECT_EQ(outcome(webdav::sync_webdav_push(alice, std::string(kPass), "stale", std::nullopt, {}, kQuickSeal)),
            "SYNC_CONFLICT");
  // Digest never shows the password to the server; Apache logs who logged in.
  EXPECT_NE(lib::testing::read_text(dav.file("../run/access.log")).find(" alice \"PUT "), std::string::npos);
}

// Apache over TLS with a certificate this machine does not trust: the user
// is told why, and where trust is given; nothing is sent.
TEST(ApacheTls, AnUntrustedCertificateIsExplained) {
  const std::string advice =
      ") \u2014 to trust it, add it or the authority that issued it to the system's certificate store";
  const struct {
    DavCertificate certificate;
    std::string reasons;  // the text between the parentheses starts so
  } cases[] = {
      {DavCertificate::self_signed, "it is self-signed"},
      {DavCertificate::other_name, "its issuer is unknown to this machine; it was issued for other.example, not 127.0.0.1"},
      {DavCertificate::expired, "it is self-signed; it expired on "},
  };
  for (const auto& c : cases) {
    ApacheDav dav({.certificate = c.certificate});
    SCOPED_TRACE(dav.url(""));
    const WebdavParams alice{dav.url("sync/"), "alice", "s3cret"};
    const std::string prefix = "the server's certificate is not trusted on this machine (" + c.reasons;
    const std::string tested = outcome(webdav::sync_webdav_test(alice));
    EXPECT_TRUE(tested.starts_with("connection failed: " + prefix) && tested.ends_with(advice)) << tested;
    const std::string pulled = outcome(webdav::sync_webdav_pull(alice, std::string(kPass), std::nullopt));
    EXPECT_TRUE(pulled.starts_with("sync pull: " + prefix) && pulled.ends_with(advice)) << pulled;
    const std::string pushed =
        outcome(webdav::sync_webdav_push(alice, std::string(kPass), "doc", std::nullopt, {}, kQuickSeal));
    EXPECT_TRUE(pushed.starts_with("sync push: " + prefix) && pushed.ends_with(advice)) << pushed;
    EXPECT_FALSE(fs::exists(dav.file("sync/tolmo-sync.age")));
    if (c.certificate == DavCertificate::expired) {
      EXPECT_TRUE(tested.find(prefix + "20") != std::string::npos) << tested;
    }
  }
}

// The commands as the page calls them: arguments by key, replies as JSON.
TEST_F(ApacheSync, CommandsBindTheirArgumentsAndAnswerJson) {
  commands::testing::DispatchHarness harness;
  const nlohmann::json params = {{"url", dav.url("sync/")}, {"username", "alice"}, {"password", "s3cret"}};
  EXPECT_EQ(harness.call("sync_webdav_test", nlohmann::json{{"params", params}}.dump()).value, nullptr);
  auto pulled = harness.call("sync_webdav_pull",
                             nlohmann::json{{"params", params}, {"passphrase", kPass}, {"cachedEtag", nullptr}}.dump());
  ASSERT_TRUE(pulled.ok) << pulled.value;
  EXPECT_EQ(pulled.value, nlohmann::json::parse(R"({"not_modified":false,"data":null,"etag":null})"));
  auto pushed = harness.call(
      "sync_webdav_push",
      nlohmann::json{{"params", params}, {"passphrase", kPass}, {"data", "doc"}, {"baseEtag", nullptr}}.dump());
  ASSERT_TRUE(pushed.ok) << pushed.value;
  // The document comes beside the reply's JSON, unescaped, with null in its place there.
  const std::string document = "{\"hosts\":{\"é\":\"🙂 \\\" \u2028\"}}";
  const nlohmann::json update = {{"params", params}, {"passphrase", kPass}, {"data", document}, {"baseEtag", pushed.value}};
  ASSERT_TRUE(harness.call("sync_webdav_push", update.dump()).ok);
  const commands::Reply raw = commands::testing::DispatchHarness::reply_of(harness.send(
      "sync_webdav_pull", commands::InvokeBody(nlohmann::json{{"params", params}, {"passphrase", kPass}})));
  ASSERT_TRUE(raw.ok) << raw.json;
  const nlohmann::json head = nlohmann::json::parse(raw.json);
  EXPECT_EQ(head.at("data"), nullptr);
  ASSERT_TRUE(raw.beside.has_value());
  EXPECT_EQ(raw.beside->member, "data");
  EXPECT_EQ(raw.beside->text, document);
  auto conflict = harness.call(
      "sync_webdav_push", nlohmann::json{{"params", params}, {"passphrase", kPass}, {"data", "doc"}}.dump());
  EXPECT_EQ(conflict.error(), "SYNC_CONFLICT");
  auto unbound = harness.call("sync_webdav_pull", nlohmann::json{{"params", params}}.dump());
  EXPECT_FALSE(unbound.ok);
  EXPECT_NE(unbound.error().find("passphrase"), std::string::npos) << unbound.error();
}

}  // namespace
