/*
 * Checks how the settings file config.toml is loaded, saved and replaced by defaults at start-up,
 * and how the settings are written as JSON. The fixture gives its tests a temporary root and
 * points TOLMO_DATA_DIR at a directory inside it. A test plants a file, link or other entry there,
 * calls load or save, and compares the returned value or error text, the captured stderr and what
 * is then on disk. Failures matter as much as successes: many cases assert that the text already
 * on disk is unchanged. The JSON tests need no files and compare the writer's text directly.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_json.h"
#include "config/shared_config.h"
#include "lib/tests/test_env.h"

namespace fs = std::filesystem;

namespace {

using config::Config;
using lib::testing::read_text;
using lib::testing::ScopedEnv;
using lib::testing::TempDir;
using lib::testing::write_text;

// The exact bytes a save of Config::defaults() must produce, so key order, blank lines and the
// one-colour-per-line palette are all compared. The font name carries its own quotation marks,
// hence the escaped pair. There is no shell key because the default shell is unset, and the text
// ends right after the [keybindings] header because the default map is empty.
const char* const kDefaultToml = R"(font_family = "\"Noto Nerd Font Mono\""
font_size = 13.0
line_height = 1.2
login_shell = true
scrollback_lines = 10000

[theme]
background = "#1e1e2e"
foreground = "#cdd6f4"
cursor = "#f5e0dc"
palette = [
    "#45475a",
    "#f38ba8",
    "#a6e3a1",
    "#f9e2af",
    "#89b4fa",
    "#f5c2e7",
    "#94e2d5",
    "#bac2de",
    "#585b70",
    "#f38ba8",
    "#a6e3a1",
    "#f9e2af",
    "#89b4fa",
    "#f5c2e7",
    "#94e2d5",
    "#a6adc8",
]

[ui]
toast_notifications = true
notification_sounds = true
notification_sounds_background_only = false
confirm_close_running = true
show_hidden_files = false
show_size = true
show_changed_date = false
show_created_date = false
auto_open_update_dialog = true
startup_view = "terminal"

[keybindings]
)";

class ConfigFileTest : public ::testing::Test {
 protected:
  // The fixture only names this directory. Tests that place a link, FIFO or directory in it create
  // it first.
  fs::path data() const { return root_.path() / "data" / "Tolmo"; }
  fs::path file() const { return data() / "config.toml"; }

  // Captures stderr around the load, so that repair messages can be checked through `log` and stay
  // out of the test output. GoogleTest allows one stderr capture at a time, so this must not be
  // called while a test has its own capture open.
  lib::Result<Config> load_quietly(std::string* log = nullptr) {
    ::testing::internal::CaptureStderr();
    auto loaded = Config::load();
    const std::string captured = ::testing::internal::GetCapturedStderr();
    if (log != nullptr) *log = captured;
    return loaded;
  }

  TempDir root_;
  // Must stay below root_: members are initialized in declaration order, and data() reads root_ to
  // build the value.
  ScopedEnv env_{"TOLMO_DATA_DIR", data().string()};
};

// A missing file is not an error. Load returns the defaults and also creates the file holding
// them.
TEST_F(ConfigFileTest, MissingFileIsWrittenWithDefaults) {
  const auto loaded = load_quietly();
  ASSERT_TRUE(loaded.ok()) << lib::to_string(loaded.error());
  EXPECT_EQ(loaded.value(), Config::defaults());
  EXPECT_EQ(read_text(file()), kDefaultToml);
}

// An empty file is valid TOML without keys, so each setting takes its default. Unlike a missing
// file, it is not filled in by the load.
TEST_F(ConfigFileTest, EmptyFileGivesDefaultsAndStaysEmpty) {
  write_text(file(), "");
  const auto loaded = load_quietly();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), Config::defaults());
  EXPECT_EQ(read_text(file()), "");
}

TEST_F(ConfigFileTest, SaveWritesExactLayoutAndLoadsBack) {
  Config c = Config::defaults();
  // Holds quotes, a backslash and a non-ASCII letter: the first two must be escaped in the file,
  // the letter is written as it is.
  c.font_family = "\"Fira Code\", monospace \\ \u00e9";
  c.font_size = 14.5;
  // A whole number must still be written as a TOML float, so 1 appears as 1.0 below.
  c.line_height = 1;
  c.shell = "/bin/zsh";
  c.login_shell = false;
  c.scrollback_lines = 0;
  // Three digits pass the colour check on load. A value that failed it would be replaced and break
  // the final comparison with c.
  c.theme.background = "#000";
  c.ui.startup_view = config::StartupView::Home;
  c.ui.show_hidden_files = true;
  // Given out of order on purpose: the file must list the keys sorted. A dot in a bare TOML key
  // would mean a nested table, so palette.open needs quotes, and the tab and newline need escapes.
  c.keybindings = {{"b", "Ctrl+B"}, {"a", "Ctrl+\"A\""}, {"palette.open", "Ctrl+Shift+P"}, {"tab\tname", "x\ny"}};
  ASSERT_TRUE(Config::save(c).ok());

  const std::string text = read_text(file());
  // Cutting at the first table header leaves the root keys and the blank line after them. Root
  // keys have to come first, since in TOML a key after a header belongs to that table.
  EXPECT_EQ(text.substr(0, text.find("[theme]")),
            "font_family = \"\\\"Fira Code\\\", monospace \\\\ \u00e9\"\n"
            "font_size = 14.5\n"
            "line_height = 1.0\n"
            "shell = \"/bin/zsh\"\n"
            "login_shell = false\n"
            "scrollback_lines = 0\n\n");
  EXPECT_NE(text.find("startup_view = \"home\"\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.find("[keybindings]")),
            "[keybindings]\n"
            "a = \"Ctrl+\\\"A\\\"\"\n"
            "b = \"Ctrl+B\"\n"
            "\"palette.open\" = \"Ctrl+Shift+P\"\n"
            "\"tab\\tname\" = \"x\\ny\"\n");

  const auto loaded = load_quietly();
  ASSERT_TRUE(loaded.ok()) << lib::to_string(loaded.error());
  // Compares the whole record, so a field that is written but not read back, or the reverse, fails
  // here.
  EXPECT_EQ(loaded.value(), c);
}

TEST_F(ConfigFileTest, ReadingRules) {
  // Mixes accepted oddities: an integer for a floating-point setting, unknown keys at the root and
  // in tables, a quoted key, and a palette whose 17th entry is not even a string.
  write_text(file(), R"(
font_size = 14
unknown_root = "x"
[theme]
background = "#111111"
palette = ["#000", "#001", "#002", "#003", "#004", "#005", "#006", "#007",
           "#008", "#009", "#00a", "#00b", "#00c", "#00d", "#00e", "#00f", 42]
extra = 1
[ui]
show_size = false
whatever = [1, 2]
[keybindings]
"z" = "Ctrl+Z"
)");
  const auto loaded = load_quietly();
  ASSERT_TRUE(loaded.ok()) << lib::to_string(loaded.error());
  const Config& c = loaded.value();
  EXPECT_EQ(c.font_size, 14.0);
  EXPECT_EQ(c.line_height, 1.2) << "missing keys default";
  EXPECT_EQ(c.theme.background, "#111111");
  // The [theme] table is present but lacks this key, so defaults are filled in key by key, not
  // table by table.
  EXPECT_EQ(c.theme.foreground, "#cdd6f4");
  EXPECT_EQ(c.theme.palette[15], "#00f") << "17th entry ignored";
  EXPECT_FALSE(c.ui.show_size);
  EXPECT_TRUE(c.ui.toast_notifications);
  EXPECT_EQ(c.keybindings.at("z"), "Ctrl+Z");

  // A save writes from the Config record alone, so whatever the load skipped disappears from the
  // file.
  ASSERT_TRUE(Config::save(c).ok());
  const std::string text = read_text(file());
  EXPECT_EQ(text.find("unknown_root"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(text.find("whatever"), std::string::npos);
  // No other value in this file contains the digits 42, so finding none shows that the extra entry
  // was dropped.
  EXPECT_EQ(text.find("42"), std::string::npos) << "written back with 16 entries";
}

// One wrong value fails the whole load instead of falling back for that key alone. The error gives
// the dotted key and where the value starts.
TEST_F(ConfigFileTest, WrongTypesFailTheWholeFileAndLeaveItAlone) {
  struct Case {
    const char* toml;
    const char* message;  // after "config error: parse {path}: "
  };
  // Columns count from 1 and point at the value: "scrollback_lines" has 16 characters and " = "
  // adds 3, so the value starts at column 20. Numbers of the right type are also checked against a
  // range, 1 to 400 for font_size and 0.5 to 5 for line_height, which turns away nan and the
  // infinities too.
  const Case cases[] = {
      {"scrollback_lines = 1.5\n", "invalid type for `scrollback_lines`: expected a non-negative integer, found a float at line 1, column 20"},
      {"scrollback_lines = -1\n", "invalid type for `scrollback_lines`: expected a non-negative integer, found an integer at line 1, column 20"},
      {"font_size = \"big\"\n", "invalid type for `font_size`: expected a number, found a string at line 1, column 13"},
      {"shell = 1\n", "invalid type for `shell`: expected a string, found an integer at line 1, column 9"},
      {"login_shell = \"yes\"\n", "invalid type for `login_shell`: expected a boolean, found a string at line 1, column 15"},
      {"theme = 5\n", "invalid type for `theme`: expected a table, found an integer at line 1, column 9"},
      {"[theme]\npalette = [\"#000\"]\n", "invalid length 1 for `theme.palette`: expected an array of 16 strings at line 2, column 11"},
      {"[theme]\ncursor = true\n", "invalid type for `theme.cursor`: expected a string, found a boolean at line 2, column 10"},
      {"[ui]\nstartup_view = \"settings\"\n", "invalid type for `ui.startup_view`: expected \"terminal\" or \"home\", found a string at line 2, column 16"},
      {"[keybindings]\nsave = 3\n", "invalid type for `keybindings.save`: expected a string, found an integer at line 2, column 8"},
      {"font_size = nan\n", "invalid value nan for `font_size`: expected a number from 1 to 400 at line 1, column 13"},
      {"font_size = -inf\n", "invalid value -inf for `font_size`: expected a number from 1 to 400 at line 1, column 13"},
      {"font_size = 0\n", "invalid value 0 for `font_size`: expected a number from 1 to 400 at line 1, column 13"},
      {"line_height = inf\n", "invalid value inf for `line_height`: expected a number from 0.5 to 5 at line 1, column 15"},
      {"line_height = 1e300\n", "invalid value 1e+300 for `line_height`: expected a number from 0.5 to 5 at line 1, column 15"},
  };
  for (const auto& c : cases) {
    write_text(file(), c.toml);
    const auto loaded = load_quietly();
    ASSERT_FALSE(loaded.ok()) << c.toml;
    EXPECT_EQ(lib::to_string(loaded.error()), "config error: parse " + file().string() + ": " + c.message);
    // The rejected text must still be there byte for byte, neither repaired nor replaced by
    // defaults.
    EXPECT_EQ(read_text(file()), c.toml);
  }
}

// Start-up has no error to return to a caller: a file that fails to load costs one log line, and
// the shared record holds the defaults.
TEST_F(ConfigFileTest, StartUpFallsBackToDefaultsWithOneLine) {
  const std::string broken = "scrollback_lines = -1\n";
  write_text(file(), broken);
  config::SharedConfig shared;
  ::testing::internal::CaptureStderr();
  config::load_or_defaults(shared);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shared.config, Config::defaults());
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the log
  // starts with this text.
  EXPECT_EQ(log.rfind("[config] load failed: config error: parse " + file().string() + ": ", 0), 0u) << log;
  // The searched text is 17 characters long with its newline. Its first occurrence at size - 17
  // means that the log ends with it and that it does not occur earlier.
  EXPECT_EQ(log.find("; using defaults\n"), log.size() - 17);
  EXPECT_EQ(read_text(file()), broken);
}

// What stands at the name instead of a settings file is never waited for
// nor read whole: start-up goes on with the defaults and leaves it there.
TEST_F(ConfigFileTest, AFifoADeviceOrAHugeFileIsABrokenFile) {
  // `make` plants the entry at file(), and `why` is how the reason after the path must begin.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string why;
  };
  // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end, so
  // either would hang a plain reader. The large file is one valid TOML comment of 10485760 x
  // characters, so only the limit of 1048576 bytes can reject it.
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }, "not a regular file"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file()); }, "not a regular file"},
      {"a 10 MB file",
       [&] { write_text(file(), "# " + std::string(10u << 20, 'x') + "\n"); },
       "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    fs::create_directories(data());
    // Removes the previous case's entry. For a symbolic link that is the link itself, not
    // /dev/zero, and having nothing to remove is no error.
    fs::remove(file());
    c.make();
    config::SharedConfig shared;
    // Differs from the default of 13, so the comparison below shows that the record was really
    // reset.
    shared.config.font_size = 99;
    ::testing::internal::CaptureStderr();
    config::load_or_defaults(shared);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shared.config, Config::defaults()) << c.what;
    EXPECT_EQ(log.rfind("[config] load failed: io error: read " + file().string() + ": " + c.why, 0), 0u)
        << c.what << ": " << log;
    // symlink_status looks at the entry itself without following it, so the link to the device
    // counts as present.
    EXPECT_TRUE(fs::exists(fs::symlink_status(file()))) << c.what;
  }
}

// The user's settings in a file that failed to load survive the first
// change made in the program.
TEST_F(ConfigFileTest, TheFirstSaveKeepsAFileThatFailedToLoad) {
  // The first line is fine and the second is malformed. The load takes nothing from such a file,
  // so 15 survives only in the kept copy.
  const std::string broken = "font_size = 15\nline_height = = 2\n";
  write_text(file(), broken);
  config::SharedConfig shared;
  ::testing::internal::CaptureStderr();
  config::load_or_defaults(shared);
  ::testing::internal::GetCapturedStderr();
  // A fixed time makes the copy's name predictable, as its suffix is the time in seconds since the
  // epoch.
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  const fs::path kept = data() / "config.toml.broken-1700000000";

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(config::save_shared(shared, at).ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[config] " + file().string() + " failed to load at start; kept as " + kept.string() + "\n");
  EXPECT_EQ(read_text(kept), broken);
  // The shared record held the defaults after the failed load, so they are what the save writes.
  EXPECT_EQ(read_text(file()), kDefaultToml);

  // Only the file that failed is set aside; later saves just write.
  shared.config.font_size = 20;
  ::testing::internal::CaptureStderr();
  // One second later, a second copy would get a new name ending in 1 instead of colliding with the
  // first, so the check below would find it.
  ASSERT_TRUE(config::save_shared(shared, at + std::chrono::seconds(1)).ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(data() / "config.toml.broken-1700000001"));
  EXPECT_EQ(load_quietly().value().font_size, 20);
}

// When the failed file cannot be set aside, the save must give up before writing, or the user's
// text would be lost.
TEST_F(ConfigFileTest, ASaveThatCannotKeepTheFailedFileWritesNothing) {
  const std::string broken = "[ui\n";
  write_text(file(), broken);
  // Takes the very name that the save at this fixed time would choose for its copy.
  const fs::path earlier = data() / "config.toml.broken-1700000000";
  write_text(earlier, "earlier copy");
  config::SharedConfig shared;
  ::testing::internal::CaptureStderr();
  config::load_or_defaults(shared);
  ::testing::internal::GetCapturedStderr();
  const auto saved = config::save_shared(shared, std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(lib::to_string(saved.error()), "io error: keep " + file().string() + " that failed to load as " +
                                               earlier.string() + ": File exists");
  // Both texts survive: the earlier copy is not overwritten, and the failed file is neither moved
  // nor replaced.
  EXPECT_EQ(read_text(file()), broken);
  EXPECT_EQ(read_text(earlier), "earlier copy");
}

// Setting the old file aside is only for one that failed to load. After a good load the save
// replaces it directly.
TEST_F(ConfigFileTest, AGoodFileIsSavedWithoutACopy) {
  write_text(file(), "font_size = 15\n");
  config::SharedConfig shared;
  config::load_or_defaults(shared);
  EXPECT_EQ(shared.config.font_size, 15);
  ASSERT_TRUE(config::save_shared(shared).ok());
  // Any other entry here would be a needless copy or a leftover temporary file.
  for (const auto& entry : fs::directory_iterator(data())) {
    EXPECT_EQ(entry.path(), file()) << "unexpected file: " << entry.path();
  }
}

TEST_F(ConfigFileTest, CountBeyondTomlIntegersIsSerializeError) {
  // Puts a known file in place first, so that the refused save can be shown to leave it alone.
  ASSERT_TRUE(Config::save(Config::defaults()).ok());
  Config huge = Config::defaults();
  // This is 2^63, one more than the largest signed 64-bit integer. It fits the unsigned field but
  // not a TOML integer.
  huge.scrollback_lines = 9223372036854775808u;
  const auto saved = Config::save(huge);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(lib::to_string(saved.error()),
            "config error: serialize: scrollback_lines 9223372036854775808 is too large for a TOML integer");
  EXPECT_EQ(read_text(file()), kDefaultToml);
  // The largest value that fits, 2^63 - 1, must be written and read back exactly.
  huge.scrollback_lines = 9223372036854775807u;
  ASSERT_TRUE(Config::save(huge).ok());
  const auto loaded = load_quietly();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value().scrollback_lines, 9223372036854775807u);
}

TEST_F(ConfigFileTest, PaletteOfFifteenFails) {
  std::string toml = "[theme]\npalette = [";
  // The loop leaves a comma after the last entry, which TOML allows in arrays, so the length of 15
  // is the only thing wrong.
  for (int i = 0; i < 15; ++i) toml += "\"#000\",";
  write_text(file(), toml + "]\n");
  const auto loaded = load_quietly();
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(lib::to_string(loaded.error()).find("invalid length 15 for `theme.palette`"), std::string::npos);
}

TEST_F(ConfigFileTest, MalformedFileNamesPositionAndStaysUntouched) {
  const std::string broken = "font_size = 13.0\nline_height = = 2\n";
  write_text(file(), broken);
  const auto loaded = load_quietly();
  ASSERT_FALSE(loaded.ok());
  // Malformed TOML is reported as a Config error, while a file that cannot be read as text gives
  // an Io error.
  ASSERT_TRUE(loaded.error().is<lib::AppError::Config>());
  const std::string text = lib::to_string(loaded.error());
  EXPECT_EQ(text.rfind("config error: parse " + file().string() + ": ", 0), 0u) << text;
  EXPECT_NE(text.find("at line 2, column"), std::string::npos) << text;
  EXPECT_EQ(read_text(file()), broken);
}

TEST_F(ConfigFileTest, NonUtf8FileIsIoError) {
  // The byte 0xff never occurs in UTF-8. The failure is reported as a read error, not as a TOML
  // syntax error.
  write_text(file(), "font_family = \"\xff\"\n");
  const auto loaded = load_quietly();
  ASSERT_FALSE(loaded.ok());
  ASSERT_TRUE(loaded.error().is<lib::AppError::Io>());
  EXPECT_EQ(lib::to_string(loaded.error()).rfind("io error: read " + file().string() + " as UTF-8: ", 0), 0u);
}

// A colour of the wrong type fails the whole file, but a string that is no colour is only replaced
// in the loaded record, with a log line.
TEST_F(ConfigFileTest, LoadRepairsBadColoursInMemoryOnly) {
  // The background has five digits, which is neither 3 nor 6. The cursor passes, because trimming
  // and skipping both '#' leaves "abc", and it keeps its spaces and signs.
  const std::string toml = "[theme]\nbackground = \"#12345\"\ncursor = \"  ##abc  \"\n";
  write_text(file(), toml);
  std::string log;
  const auto loaded = load_quietly(&log);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(log, "[config] theme.background: \"#12345\" is not a hex color; using #1e1e2e\n");
  EXPECT_EQ(loaded.value().theme.background, "#1e1e2e");
  EXPECT_EQ(loaded.value().theme.cursor, "  ##abc  ");
  // The load does not write its repair back, so the file still holds the bad colour.
  EXPECT_EQ(read_text(file()), toml);
}

TEST_F(ConfigFileTest, FailedSaveIsIoErrorAndKeepsOldFile) {
  fs::create_directories(file());  // a directory where the file belongs
  Config changed = Config::defaults();
  changed.font_size = 20;
  const auto saved = Config::save(changed);
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().is<lib::AppError::Io>());
  EXPECT_EQ(changed.font_size, 20) << "the caller's record keeps the change";
  EXPECT_TRUE(fs::is_directory(file()));
  // The failed save has to clean up after itself: the directory standing in for the file must be
  // the only entry.
  for (const auto& entry : fs::directory_iterator(data())) {
    EXPECT_EQ(entry.path(), file()) << "temporary file left: " << entry.path();
  }
}

// A writer that dies in the middle of a save must leave the previous complete file behind.
TEST_F(ConfigFileTest, KilledWriterNeverLeavesTruncatedFile) {
  ASSERT_TRUE(Config::save(Config::defaults()).ok());
  Config big = Config::defaults();
  // Each binding takes at least 32 bytes in the file, so 200 of them need 6400 or more, far past
  // the 512-byte limit set below.
  for (int i = 0; i < 200; ++i) big.keybindings["action." + std::to_string(i)] = "Ctrl+Alt+Shift+" + std::to_string(i);

  // The size limit and the signal setting apply to the whole process, so the save runs in a child
  // and the test itself goes on.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past 512 bytes kills the process with SIGXFSZ half-way.
    rlimit limit{512, 512};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    (void)Config::save(big);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // If the save had returned, the child would have exited normally with 0, and the test would have
  // proved nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was expected to die";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  // The old text can be intact only if the new text is written elsewhere and put in place once it
  // is complete.
  EXPECT_EQ(read_text(file()), kDefaultToml);
}

TEST_F(ConfigFileTest, TheFileIsTheOwnersAlone) {
  // With this mask, files and directories created with the usual modes would be readable by others
  // (0644 and 0755), so the narrower modes checked below must come from the code that creates
  // them.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(load_quietly().ok());  // writes the defaults
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(data()).permissions(), fs::perms::owner_all);
  // An older file readable by others is narrowed when it is written.
  fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  ASSERT_TRUE(Config::save(Config::defaults()).ok());
  ::umask(mask);
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Replacing the name itself would turn the link into a regular file. The save has to replace the
// text of the file it leads to.
TEST_F(ConfigFileTest, SymlinkedFileStaysALink) {
  const auto real = root_.path() / "dotfiles" / "tolmo.toml";
  write_text(real, "");
  fs::create_directories(data());
  fs::create_symlink(real, file());
  ASSERT_TRUE(Config::save(Config::defaults()).ok());
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_text(real), kDefaultToml);
}

// A link to anything but a regular file of the user's own is neither read
// nor written through: the file it leads to is left exactly as it was.
TEST_F(ConfigFileTest, ALinkToAnythingButTheUsersOwnFileIsNeverWrittenThrough) {
  // `make_target` prepares what the link leads to and returns its path. `why` must begin the
  // reason in both the load error and the save error.
  struct Case {
    const char* what;
    std::function<fs::path()> make_target;
    std::string why;
  };
  const fs::path outside = root_.path() / "outside";
  std::vector<Case> cases = {
      {"a link to nothing", [&] { return outside / "nothing"; }, "a symbolic link to nothing"},
      {"a link to a FIFO",
       [&] {
         // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
         // in a function that returns a path.
         EXPECT_EQ(::mkfifo((outside / "fifo").c_str(), 0600), 0);
         return outside / "fifo";
       },
       "not a regular file"},
  };
  // Giving a file to another user and making a device node normally need root, so these two cases
  // are added only then.
  if (::geteuid() == 0) {
    cases.push_back({"a link to another user's file",
                     [&] {
                       write_text(outside / "theirs", "their text");
                       EXPECT_EQ(::chown((outside / "theirs").c_str(), 12345, 12345), 0);
                       return outside / "theirs";
                     },
                     "belongs to user 12345, not to this user (0)"});
    cases.push_back({"a link to a device",
                     [&] {
                       // Major 1, minor 3 is the null device on Linux.
                       EXPECT_EQ(::mknod((outside / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                       return outside / "null";
                     },
                     "not a regular file"});
  }
  for (const auto& c : cases) {
    // Starts each case with an empty directory, so that the count at the end sees only what this
    // case made.
    fs::remove_all(outside);
    fs::create_directories(outside);
    fs::create_directories(data());
    fs::remove(file());
    const fs::path target = c.make_target();
    // Does not follow links and does not throw for a missing path: it reports the type not_found,
    // which the later comparison uses to show that the save did not create the target.
    const auto before = fs::symlink_status(target);
    // Only a regular file is read here. Reading the FIFO would block, as nothing writes to it.
    const std::string before_text = fs::is_regular_file(before) ? read_text(target) : "";
    fs::create_symlink(target, file());

    std::string log;
    const auto loaded = load_quietly(&log);
    // A link to nothing is not treated like a missing file, for which the load would write the
    // defaults.
    ASSERT_FALSE(loaded.ok()) << c.what;
    EXPECT_TRUE(lib::to_string(loaded.error()).starts_with("io error: read " + file().string() + ": " + c.why))
        << c.what << ": " << lib::to_string(loaded.error());
    const auto saved = Config::save(Config::defaults());
    ASSERT_FALSE(saved.ok()) << c.what;
    EXPECT_TRUE(lib::to_string(saved.error()).starts_with("io error: write " + file().string() + ": " + c.why))
        << c.what << ": " << lib::to_string(saved.error());

    EXPECT_TRUE(fs::is_symlink(file())) << c.what;
    EXPECT_EQ(fs::symlink_status(target).type(), before.type()) << c.what;
    if (fs::is_regular_file(before)) {
      EXPECT_EQ(read_text(target), before_text) << c.what;
    }
    // One entry if the target exists, none for the link to nothing. A temporary file left next to
    // the target would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()),
              fs::exists(fs::symlink_status(target)) ? 1 : 0)
        << c.what << ": nothing new beside the target";
  }
}

// The counterpart of the refusals above: a link to a regular file of the same user works for
// reading as well as for writing.
TEST_F(ConfigFileTest, ALinkToTheUsersOwnFileIsReadAndWrittenThrough) {
  const auto real = root_.path() / "dotfiles" / "tolmo.toml";
  write_text(real, "font_size = 17\n");
  fs::create_directories(data());
  fs::create_symlink(real, file());
  const auto loaded = load_quietly();
  ASSERT_TRUE(loaded.ok()) << lib::to_string(loaded.error());
  EXPECT_EQ(loaded.value().font_size, 17);
  ASSERT_TRUE(Config::save(Config::defaults()).ok());
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_text(real), kDefaultToml);
}

TEST(ConfigJsonTest, DefaultsGolden) {
  lib::JsonWriter out;
  config::write_json(out, Config::defaults());
  // Here an unset shell appears as null, whereas the TOML file leaves the key out because TOML has
  // no null. Whole floating-point numbers keep their ".0".
  EXPECT_EQ(out.text(),
            R"({"font_family":"\"Noto Nerd Font Mono\"","font_size":13.0,"line_height":1.2,"shell":null,)"
            R"("login_shell":true,"scrollback_lines":10000,"theme":{"background":"#1e1e2e","foreground":"#cdd6f4",)"
            R"("cursor":"#f5e0dc","palette":["#45475a","#f38ba8","#a6e3a1","#f9e2af","#89b4fa","#f5c2e7",)"
            R"("#94e2d5","#bac2de","#585b70","#f38ba8","#a6e3a1","#f9e2af","#89b4fa","#f5c2e7","#94e2d5",)"
            R"("#a6adc8"]},"ui":{"toast_notifications":true,"notification_sounds":true,)"
            R"("notification_sounds_background_only":false,"confirm_close_running":true,"show_hidden_files":false,)"
            R"("show_size":true,"show_changed_date":false,"show_created_date":false,"auto_open_update_dialog":true,)"
            R"("startup_view":"terminal"},"keybindings":{}})");
}

TEST(ConfigJsonTest, ShellKeybindingOrderAndNonFiniteNumbers) {
  Config c = Config::defaults();
  // An empty shell is still a set one: it must come out as "" and not as the null of an unset
  // shell.
  c.shell = "";
  // JSON has no infinity, so such a number is written as null.
  c.font_size = std::numeric_limits<double>::infinity();
  c.keybindings = {{"b", "2"}, {"a", "1"}};
  c.ui.startup_view = config::StartupView::Home;
  lib::JsonWriter out;
  config::write_json(out, c);
  const std::string& text = out.text();
  EXPECT_NE(text.find(R"("font_size":null,"line_height":1.2,"shell":"",)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("startup_view":"home")"), std::string::npos);
  EXPECT_NE(text.find(R"("keybindings":{"a":"1","b":"2"}})"), std::string::npos);
}

}  // namespace
