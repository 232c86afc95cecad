/*
 * Checks what the listing, drive and home folder commands report, mostly by building a small tree
 * in a temporary folder and comparing the JSON that comes back through a DispatchHarness. The
 * helpers list, names and find_entry fetch a listing and pick values out of it. parent_path and
 * drives_under are also called directly, since their edge cases need no command or must not depend
 * on the machine's real mounts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "commands/tests/dispatch_harness.h"
#include "local_files/local_drives.h"
#include "local_files/path_text.h"

namespace {

namespace fs = std::filesystem;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::TempDir;
using lib::testing::write_text;
using nlohmann::json;

// Records a failure but still returns the value, because a fatal assertion cannot be used in a
// function that returns something. The caller's own checks then run on whatever came back.
json list(DispatchHarness& harness, const std::string& path) {
  const Answer answer = harness.call("list_local_dir", json{{"path", path}}.dump());
  EXPECT_TRUE(answer.ok) << answer.value;
  return answer.value;
}

std::vector<std::string> names(const json& listing) {
  std::vector<std::string> out;
  for (const auto& entry : listing["entries"]) out.push_back(entry["name"]);
  return out;
}

// The pointer leads into `listing`, so it is valid only while that object lives and is unchanged;
// do not pass a temporary. Null when no entry has the name.
const json* find_entry(const json& listing, const std::string& name) {
  for (const auto& entry : listing["entries"]) {
    if (entry["name"] == name) return &entry;
  }
  return nullptr;
}

// Folders come first, and a link to a folder counts as one, while a dangling link sorts among the
// files. Names compare by their lower-cased text: "C" falls between "b.txt" and "dangling", and
// "a.txt" precedes "ab" because "." sorts below "b". The non-ASCII name comes last.
TEST(LocalListingTest, DirectoriesFirstThenLowerCasedNames) {
  TempDir dir;
  write_text(dir.path() / "b.txt", "bb");
  fs::create_directory(dir.path() / "A");
  write_text(dir.path() / "a.txt", "a");
  write_text(dir.path() / "C", "");
  write_text(dir.path() / ".hidden", "");
  fs::create_directory(dir.path() / "zdir");
  fs::create_directory_symlink(dir.path() / "A", dir.path() / "link-to-dir");
  fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  write_text(dir.path() / "Ärger", "");
  write_text(dir.path() / "ab", "");
  DispatchHarness harness;
  const json listing = list(harness, dir.path().string());
  EXPECT_EQ(names(listing), (std::vector<std::string>{"A", "link-to-dir", "zdir", ".hidden", "a.txt", "ab", "b.txt",
                                                      "C", "dangling", "Ärger"}));
  EXPECT_EQ(listing["path"], dir.path().string());
  EXPECT_EQ(listing["parent"], dir.path().parent_path().string());
}

// is_dir and size describe what a link points to, while is_symlink describes the entry itself. So
// "filelink" reports the 5 bytes of "file" and "dirlink" is both a folder and a link. A dangling
// link has no target to ask and reports size 0 and no times.
TEST(LocalListingTest, EntryFields) {
  TempDir dir;
  write_text(dir.path() / "file", "12345");
  fs::create_directory(dir.path() / "sub");
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "dirlink");
  fs::create_symlink(dir.path() / "file", dir.path() / "filelink");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  DispatchHarness harness;
  const json listing = list(harness, dir.path().string());

  struct Case {
    const char* name;
    bool is_dir;
    bool is_symlink;
    // Folder sizes depend on the file system, so those cases leave it open.
    std::optional<std::uint64_t> size;  // none: any size
    bool has_times;
  };
  const Case cases[] = {
      {"file", false, false, 5, true},
      {"sub", true, false, std::nullopt, true},
      {"dirlink", true, true, std::nullopt, true},
      {"filelink", false, true, 5, true},
      {"dangling", false, true, 0, false},
  };
  for (const auto& c : cases) {
    const json* entry = find_entry(listing, c.name);
    // Fatal, because the pointer is dereferenced right below.
    ASSERT_NE(entry, nullptr) << c.name;
    // The path keeps the link's own name and is not resolved to the target.
    EXPECT_EQ((*entry)["path"], (dir.path() / c.name).string());
    EXPECT_EQ((*entry)["is_dir"], c.is_dir) << c.name;
    EXPECT_EQ((*entry)["is_symlink"], c.is_symlink) << c.name;
    if (c.size) {
      EXPECT_EQ((*entry)["size"], *c.size) << c.name;
    }
    EXPECT_EQ((*entry)["mtime"].is_number_integer(), c.has_times) << c.name;
    // Creation time is checked only where it must be null; for the other entries no value is
    // demanded.
    if (!c.has_times) {
      EXPECT_EQ((*entry)["created"], nullptr) << c.name;
    }
  }
}

// Searches the raw reply text, because a parsed nlohmann::json object sorts its keys and would
// lose the order being tested.
TEST(LocalListingTest, ReplyKeysComeInDeclaredOrder) {
  TempDir dir;
  write_text(dir.path() / "file", "x");
  DispatchHarness harness;
  const commands::Reply reply =
      DispatchHarness::reply_of(harness.send("list_local_dir", json{{"path", dir.path().string()}}));
  ASSERT_TRUE(reply.ok);
  std::size_t at = 0;
  for (const char* key : {"\"path\":", "\"parent\":", "\"entries\":[", "\"name\":", "\"path\":", "\"is_dir\":",
                          "\"is_symlink\":", "\"size\":", "\"mtime\":", "\"created\":"}) {
    const auto found = reply.json.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << reply.json;
    // Each search starts past the previous match. This is what makes the second "path" match the
    // entry's key and not the listing's own.
    at = found + 1;
  }
}

// The byte 0xFF cannot occur in UTF-8, and JSON text must be valid Unicode, so it is shown as
// U+FFFD, the bytes EF BF BD. The path gets the same replacement, so for such an entry it no
// longer spells the name on disk.
TEST(LocalListingTest, NamesThatAreNotUtf8AreShownWithReplacements) {
  TempDir dir;
  write_text(dir.path() /
                 "bad\xff"
                 "name",
             "");
  DispatchHarness harness;
  const json listing = list(harness, dir.path().string());
  ASSERT_EQ(listing["entries"].size(), 1u);
  EXPECT_EQ(listing["entries"][0]["name"], "bad\xEF\xBF\xBDname");
  EXPECT_EQ(listing["entries"][0]["path"], (dir.path() / "bad\xEF\xBF\xBDname").string());
}

// The reply gives the resolved folder and not the text that was asked for: links are followed and
// ".." is worked out. The parent belongs to the resolved folder too, and "/" has a null one.
TEST(LocalListingTest, PathsAreResolved) {
  TempDir dir;
  fs::create_directories(dir.path() / "real" / "inner");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "alias");
  DispatchHarness harness;
  struct Case {
    std::string asked;
    std::string path;
    json parent;
  };
  const Case cases[] = {
      {"/", "/", nullptr},
      {(dir.path() / "alias").string(), (dir.path() / "real").string(), dir.path().string()},
      {(dir.path() / "real" / "inner" / "..").string(), (dir.path() / "real").string(), dir.path().string()},
  };
  for (const auto& c : cases) {
    const json listing = list(harness, c.asked);
    EXPECT_EQ(listing["path"], c.path) << c.asked;
    EXPECT_EQ(listing["parent"], c.parent) << c.asked;
  }

  // A relative path is taken from the working directory. That is shared by the whole process, so
  // it is put back before the temporary folder goes away and other tests run.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(list(harness, "real")["path"], (dir.path() / "real").string());
  fs::current_path(before);

  const Answer missing = harness.call("list_local_dir", json{{"path", (dir.path() / "gone").string()}}.dump());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error().rfind("io error: ", 0), 0u) << missing.error();
}

// A trailing slash does not count as a component: "/a/b/" gives "/a", the same as "/a/b". The
// root, a lone name and the empty text have no parent.
TEST(LocalListingTest, ParentPath) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/", std::nullopt}, {"/a", "/"},         {"/a/b", "/a"},     {"/a/b/", "/a"},
      {"a/b", "a"},        {"a", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(local_files::parent_path(path), parent) << path;
}

// Only "disk" and "usb" qualify. The hidden folder, the plain file and the broken link are
// skipped, "deeper" is not descended into, and the absent mount folder is no error. "/" leads the
// result although it was not passed in.
TEST(LocalDrivesTest, RootThenReadableFoldersOfEachMountFolder) {
  TempDir root;
  const fs::path media = root.path() / "media";
  const fs::path mnt = root.path() / "mnt";
  fs::create_directories(media / "usb");
  fs::create_directories(mnt / ".hidden");
  write_text(mnt / "plain-file", "");
  fs::create_directories(mnt / "disk" / "deeper");
  fs::create_directory_symlink(root.path() / "nowhere", mnt / "broken");
  const auto drives = local_files::drives_under({mnt.string(), media.string(), (root.path() / "absent").string()});
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].name, "/");
  EXPECT_EQ(drives[0].path, "/");
  EXPECT_EQ(drives[1].name, "disk");
  EXPECT_EQ(drives[1].path, (mnt / "disk").string());
  EXPECT_EQ(drives[2].name, "usb");
  EXPECT_EQ(drives[2].path, (media / "usb").string());

  DispatchHarness harness;
  const Answer real = harness.call("local_drives");
  ASSERT_TRUE(real.ok);
  // The real mounts differ between machines, so only the first entry can be checked.
  EXPECT_EQ(real.value[0], json({{"name", "/"}, {"path", "/"}}));
}

TEST(LocalHomeDirTest, ComesFromHome) {
  DispatchHarness harness;
  // Set after the harness is built, so a value captured during its construction would fail the
  // check.
  lib::testing::ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(harness.call("local_home_dir").value, "/home/someone");
}

}  // namespace
