/*
 * Checks how server listings become the entries shown to the page. The first test compares only
 * the order of names in a whole listing; the second compares single entries as JSON, which covers
 * the fields and their null forms together, and then an entry made from a path and its attributes
 * alone.
 */
#include "sftp/remote_entry.h"

#include <gtest/gtest.h>

#include "lib/json_writer.h"
#include "sftp/protocol.h"

namespace {

// Leaves size and times unset, as when a server does not send them.
sftp::NameEntry named(std::string name, std::optional<std::uint32_t> permissions) {
  sftp::NameEntry entry;
  entry.filename = std::move(name);
  entry.attrs.permissions = permissions;
  return entry;
}

std::vector<std::string> names_of(const std::vector<wire::SftpEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// Octal mode with the file type in the high bits: 040000 is a directory, 0100000 a regular file.
constexpr std::uint32_t kDir = 040755;
constexpr std::uint32_t kFile = 0100644;

TEST(RemoteEntry, SortsDirectoriesFirstThenByFoldedName) {
  struct Case {
    std::vector<sftp::NameEntry> listing;
    std::vector<std::string> order;
  };
  // Plain byte order would put "Zdir" before "adir" and "B" before "a". The last case shows that
  // folding also covers letters outside ASCII: "éa" precedes "Éz" by its second letter, and both
  // follow "z".
  const Case cases[] = {
      {{named("a", kFile), named("Zdir", kDir), named("B", kFile), named("adir", kDir), named("c", kFile)},
       {"adir", "Zdir", "a", "B", "c"}},
      {{named("README", kFile), named("Readme", kFile), named("abcd", kFile), named("abc", kFile)},
       {"abc", "abcd", "README", "Readme"}},
      {{named("Éz", kFile), named("éa", kFile), named("z", kFile)}, {"z", "éa", "Éz"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(sftp::listing_entries("/d", c.listing)), c.order);
}

TEST(RemoteEntry, FormsEntriesFromWhatTheServerSent) {
  struct Case {
    std::string dir;
    sftp::NameEntry name;
    std::string json;
  };
  sftp::NameEntry full = named("docs", kDir);
  full.attrs.size = 4096;
  full.attrs.mtime = 1700000000;
  // Set although no expected text contains it: the access time must not reach the JSON.
  full.attrs.atime = 1;
  // Modes appear in decimal, so 040755 becomes 16877 and 0120777 becomes 41471. A missing size
  // gives 0, while a missing time or mode gives null. The socket is neither a directory nor a
  // link.
  const Case cases[] = {
      {"/home/user/", full,
       R"({"name":"docs","path":"/home/user/docs","is_dir":true,"is_symlink":false,"size":4096,"mtime":1700000000,"mode":16877})"},
      {"", named("bare", std::nullopt),
       R"({"name":"bare","path":"/bare","is_dir":false,"is_symlink":false,"size":0,"mtime":null,"mode":null})"},
      {"/", named("link", 0120777),
       R"({"name":"link","path":"/link","is_dir":false,"is_symlink":true,"size":0,"mtime":null,"mode":41471})"},
      {"/tmp", named("sock", 0140755),
       R"({"name":"sock","path":"/tmp/sock","is_dir":false,"is_symlink":false,"size":0,"mtime":null,"mode":49645})"},
  };
  for (const auto& c : cases) {
    lib::JsonWriter out;
    wire::write_json(out, sftp::listing_entry(c.dir, c.name));
    EXPECT_EQ(out.take(), c.json);
  }
  // The path is kept as given, with its trailing slash, while the name is its last component.
  const auto stat = sftp::stat_entry("/var/log/", full.attrs);
  EXPECT_EQ(stat.name, "log");
  EXPECT_EQ(stat.path, "/var/log/");
  EXPECT_TRUE(stat.is_dir);
}

}  // namespace
