/*
 * Pins the exact JSON text of the event and reply records. The two Golden tests build tables whose
 * rows pair the text from to_json_text with the text expected, then compare them in a loop; a
 * further test covers escaping and invalid UTF-8. Whole strings are compared, so renaming a key,
 * reordering fields or dropping a null fails a row. ssh_tab serves both tables, since tabs occur
 * in events and in replies.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "wire/json_text.h"
#include "wire/events/sftp_events.h"
#include "wire/events/ssh_events.h"
#include "wire/events/terminal_events.h"
#include "wire/events/window_events.h"
#include "wire/replies/drag_target.h"
#include "wire/replies/foreground_process.h"
#include "wire/replies/git_replies.h"
#include "wire/replies/key_inspection.h"
#include "wire/replies/local_listing.h"
#include "wire/replies/sftp_entry.h"
#include "wire/replies/tab_info.h"
#include "wire/replies/vault_unlock.h"
#include "wire/replies/webdav_pull_result.h"
#include "wire/replies/window_bootstrap.h"

namespace {

using wire::to_json_text;

// Used with kInf in a DragTarget row: JSON has no number for NaN or infinity, so the expected text
// has null in their place.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Sets the id alone, so its row shows the defaults of the other fields: empty title, kind
// terminal, null host fields and both flags false.
wire::TabInfo local_tab(std::uint64_t id) {
  wire::TabInfo tab;
  tab.id = id;
  return tab;
}

// Fills the fields by position, in declaration order. The negative host id and the differing flags
// would show a lost sign or two swapped flags.
wire::TabInfo ssh_tab() {
  return {9, "box", wire::TabInfo::Kind::Ssh, -3, "box", true, false};
}

// Absent optionals are expected as null, as in forward_id, with one exception:
// SftpAvailabilityEvent leaves its absent last field out, so {11, true, nullopt} gives just tab_id
// and available.
TEST(EventPayloadTest, Golden) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {to_json_text(wire::TerminalExitEvent{3, -1}), R"({"tab_id":3,"status":-1})"},
      {to_json_text(wire::TerminalNotificationEvent{5, wire::NotificationSource::Bell, {}, {}}),
       R"({"tab_id":5,"source":"bell","title":null,"body":null})"},
      {to_json_text(wire::TerminalNotificationEvent{5, wire::NotificationSource::Osc, "Build", "done \"ok\"\u00e9"}),
       R"({"tab_id":5,"source":"osc","title":"Build","body":"done \"ok\")" "\u00e9" R"("})"},
      {to_json_text(wire::ActivateBlankEvent{}), R"({"panel":null,"panel_desc":null,"panel_title":null})"},
      {to_json_text(wire::ActivateBlankEvent{"sftp", nlohmann::json::parse(R"({"z":1,"a":{"y":2,"b":3}})"), "Files"}),
       R"({"panel":"sftp","panel_desc":{"a":{"b":3,"y":2},"z":1},"panel_title":"Files"})"},
      {to_json_text(wire::TabsAttachedEvent{{}, nullptr}), R"({"tabs":[],"payload":null})"},
      {to_json_text(wire::TabsAttachedEvent{{ssh_tab()}, nlohmann::json::parse(R"({"b":1,"a":2})")}),
       R"({"tabs":[{"id":9,"title":"box","kind":"ssh","host_id":-3,"host_label":"box","disable_sftp":true,"disable_ssh":false}],"payload":{"a":2,"b":1}})"},
      {to_json_text(wire::SshConnectedEvent{42, "prod"}), R"({"tab_id":0,"host_id":42,"host_label":"prod"})"},
      {to_json_text(wire::SshReconnectingEvent{42, "prod"}), R"({"tab_id":0,"host_id":42,"host_label":"prod"})"},
      {to_json_text(wire::SshConnectErrorEvent{42, "prod", "10.0.0.1", "refused", wire::SshErrorKind::Connect}),
       R"({"tab_id":0,"host_id":42,"host_label":"prod","hostname":"10.0.0.1","message":"refused","kind":"connect"})"},
      {to_json_text(wire::SshConnectErrorEvent{1, "a", "h", "m", wire::SshErrorKind::Auth}),
       R"({"tab_id":0,"host_id":1,"host_label":"a","hostname":"h","message":"m","kind":"auth"})"},
      {to_json_text(wire::HostKeyFirstConnectEvent{42, "SHA256:abc", "ssh-ed25519"}),
       R"({"tab_id":0,"host_id":42,"fingerprint":"SHA256:abc","algorithm":"ssh-ed25519"})"},
      {to_json_text(wire::HostKeyMismatchEvent{42, "SHA256:old", "SHA256:new", "rsa-sha2-512"}),
       R"({"tab_id":0,"host_id":42,"stored_fp":"SHA256:old","received_fp":"SHA256:new","algorithm":"rsa-sha2-512"})"},
      {to_json_text(wire::PortForwardErrorEvent{42, {}, "bind failed"}),
       R"({"tab_id":0,"host_id":42,"forward_id":null,"message":"bind failed"})"},
      {to_json_text(wire::PortForwardErrorEvent{42, 7, "bind failed"}),
       R"({"tab_id":0,"host_id":42,"forward_id":7,"message":"bind failed"})"},
      {to_json_text(wire::SftpAvailabilityEvent{11, true, std::nullopt}), R"({"tab_id":11,"available":true})"},
      {to_json_text(wire::TransferProgressEvent{11, 2, 4096, {}, false, {}}),
       R"({"tab_id":11,"transfer_id":2,"transferred":4096,"total":null,"done":false,"error":null})"},
      {to_json_text(wire::TransferProgressEvent{11, 2, 10, 20, true, "disk full"}),
       R"({"tab_id":11,"transfer_id":2,"transferred":10,"total":20,"done":true,"error":"disk full"})"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and a std::string against a const char*
  // compares contents, not pointers.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(ReplyPayloadTest, Golden) {
  using wire::GitStatus;
  // A detached head: branch is absent and detached_at is set, with nothing ahead and two behind.
  // The file lists hold an added path, a rename from a.txt to b.txt and an untracked path, so
  // orig_path is seen both null and filled.
  GitStatus repo{GitStatus::Repo{"/src/p", {}, "abc1234", {}, 0, 2,
                                 {{"new.txt", {}, wire::GitFileStatus::Added}},
                                 {{"b.txt", "a.txt", wire::GitFileStatus::Renamed},
                                  {"c", {}, wire::GitFileStatus::Untracked}}}};
  struct Case {
    std::string actual;
    const char* expected;
  };
  // Whole doubles keep a fraction, so 10 is written as 10.0, while 1e21 becomes 1e+21 and -0.0
  // keeps its sign. The mode 0644 is an octal literal: 6*64 + 4*8 + 4 = 420, the decimal number in
  // the text.
  const Case cases[] = {
      {to_json_text(local_tab(1)),
       R"({"id":1,"title":"","kind":"terminal","host_id":null,"host_label":null,"disable_sftp":false,"disable_ssh":false})"},
      {to_json_text(wire::WindowBootstrap{wire::WindowMode::Reserve, {}}), R"({"mode":"reserve","tabs":[]})"},
      {to_json_text(wire::WindowBootstrap{wire::WindowMode::Normal, {ssh_tab()}}),
       R"({"mode":"normal","tabs":[{"id":9,"title":"box","kind":"ssh","host_id":-3,"host_label":"box","disable_sftp":true,"disable_ssh":false}]})"},
      {to_json_text(wire::ForegroundProcess{1234, "vim"}), R"({"pid":1234,"name":"vim"})"},
      {to_json_text(wire::ForegroundProcess{1234, {}}), R"({"pid":1234,"name":null})"},
      {to_json_text(wire::DragTarget{"window-2", 10, 20.5, 800, 600, 0, 28}),
       R"({"label":"window-2","x":10.0,"y":20.5,"w":800.0,"h":600.0,"content_x":0.0,"content_y":28.0})"},
      {to_json_text(wire::DragTarget{"main", kNaN, kInf, -kInf, 1e21, 0.1, -0.0}),
       R"({"label":"main","x":null,"y":null,"w":null,"h":1e+21,"content_x":0.1,"content_y":-0.0})"},
      {to_json_text(wire::KeyInspection{true, true, {}}), R"({"valid":true,"encrypted":true,"error":null})"},
      {to_json_text(wire::KeyInspection{false, false, "not a private key"}),
       R"({"valid":false,"encrypted":false,"error":"not a private key"})"},
      {to_json_text(wire::LocalListing{"/home/u", "/home", {{"a b", "/home/u/a b", false, true, 12, 1700000000, {}}}}),
       R"({"path":"/home/u","parent":"/home","entries":[{"name":"a b","path":"/home/u/a b","is_dir":false,"is_symlink":true,"size":12,"mtime":1700000000,"created":null}]})"},
      {to_json_text(wire::LocalListing{"/", {}, {}}), R"({"path":"/","parent":null,"entries":[]})"},
      {to_json_text(wire::LocalDrive{"Root", "/"}), R"({"name":"Root","path":"/"})"},
      {to_json_text(GitStatus{GitStatus::GitMissing{}}), R"({"kind":"git_missing"})"},
      {to_json_text(GitStatus{GitStatus::NotARepo{}}), R"({"kind":"not_a_repo"})"},
      {to_json_text(repo),
       R"({"kind":"repo","root":"/src/p","branch":null,"detached_at":"abc1234","upstream":null,"ahead":0,"behind":2,)"
       R"("staged":[{"path":"new.txt","orig_path":null,"status":"added"}],)"
       R"("unstaged":[{"path":"b.txt","orig_path":"a.txt","status":"renamed"},{"path":"c","orig_path":null,"status":"untracked"}]})"},
      {to_json_text(wire::GitBranch{"main", true}), R"({"name":"main","current":true})"},
      {to_json_text(wire::GitCommit{"abc", "Ann", -5, "Fix\ttabs"}),
       R"({"hash":"abc","author":"Ann","time":-5,"subject":"Fix\ttabs"})"},
      {to_json_text(wire::SftpEntry{"f", "/r/f", false, false, 0, {}, 0644}),
       R"({"name":"f","path":"/r/f","is_dir":false,"is_symlink":false,"size":0,"mtime":null,"mode":420})"},
      {to_json_text(wire::VaultUnlock{"/d/tolmo.vault", false}),
       R"({"snapshot_path":"/d/tolmo.vault","was_quarantined":false})"},
      {to_json_text(wire::WebdavPullResult{true, {}, {}}), R"({"not_modified":true,"data":null,"etag":null})"},
      {to_json_text(wire::WebdavPullResult{false, "{}", "\"e1\""}),
       R"({"not_modified":false,"data":"{}","etag":"\"e1\""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(ReplyPayloadTest, StringsAreEscapedAndKeptValid) {
  EXPECT_EQ(to_json_text(wire::GitBranch{std::string("a\x01\x1f\\/\x7f", 6), false}),
            R"({"name":"a\u0001\u001f\\/)" "\x7f" R"(","current":false})");
  // A file name that is not UTF-8 still gives valid JSON.
  const std::string text = to_json_text(wire::LocalDrive{"bad\xff", "/"});
  // The byte 0xff can occur nowhere in UTF-8, so it is replaced by U+FFFD, the three bytes EF BF
  // BD.
  EXPECT_EQ(text, "{\"name\":\"bad\xEF\xBF\xBD\",\"path\":\"/\"}");
  // Parses the text as well, since nlohmann::json rejects invalid UTF-8 inside strings.
  EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
