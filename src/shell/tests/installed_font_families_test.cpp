/*
 * Checks which entries of a font family list are kept because fontconfig can resolve them. The
 * first test uses the machine's current configuration, passed as null, with whatever family it
 * gives for sans-serif. The others load a private configuration that holds one font under a
 * made-up name and several kinds of alias, so that the machine's own aliases cannot change their
 * results.
 */
#include "shell/installed_font_families.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAbsent = "Tolmo Absent Family 7f3a";

// The family and file of the font fontconfig's own configuration gives
// sans-serif: a family that is installed on whatever machine runs this.
struct InstalledFont {
  std::string family;
  std::string file;
};

InstalledFont installed_sans() {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  // FcFontMatch expects a pattern that has been through both substitutions: the first applies the
  // configuration's rules for sans-serif, the second fills in the properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  InstalledFont font;
  FcChar8* text = nullptr;
  // text points into match, so it is copied before match is destroyed. A property that is not
  // found leaves its string empty, which the callers assert on.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) font.family = reinterpret_cast<char*>(text);
  if (match && FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) font.file = reinterpret_cast<char*>(text);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return font;
}

TEST(InstalledFontFamilies, KeepsWhatTheMachineHasAndDropsWhatItCannotHave) {
  const InstalledFont sans = installed_sans();
  ASSERT_FALSE(sans.family.empty()) << "fontconfig finds no font for sans-serif on this machine";
  EXPECT_TRUE(font_family_resolves(nullptr, sans.family));
  EXPECT_FALSE(font_family_resolves(nullptr, kAbsent));

  const std::string quoted = "\"" + sans.family + "\"";
  const std::string absent = std::string("\"") + kAbsent + "\"";
  // The absent family is dropped at both ends of the list, while the installed one keeps its
  // quotes and the generic name stays.
  EXPECT_EQ(installed_font_families(nullptr, absent + ", " + quoted + ", sans-serif, " + absent),
            quoted + ", sans-serif");
}

// A private configuration: the machine's sans-serif font file, renamed
// "Tolmo Test Sans" when scanned, and the kinds of alias a desktop's
// configuration has.
class PrivateFontConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    const InstalledFont sans = installed_sans();
    ASSERT_FALSE(sans.file.empty()) << "fontconfig finds no font file for sans-serif on this machine";
    std::string t = (fs::temp_directory_path() / "tolmo-fonts-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    root_ = t;
    // The folder holds this one font file, so any alias that resolves can only lead to it.
    fs::create_symlink(sans.file, root_ / fs::path(sans.file).filename());
    // The scan rule replaces the font's own family name as the file is read, so the tests know the
    // name whichever font the machine supplied. No other configuration is included, and the cache
    // lies under root_ so that it goes away with the folder.
    const std::string xml = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>)" + root_.string() + R"(</dir>
  <cachedir>)" + (root_ / "cache").string() + R"(</cachedir>
  <match target="scan">
    <edit name="family" mode="assign" binding="same"><string>Tolmo Test Sans</string></edit>
  </match>
  <!-- like system-ui: weakly preferred families put before it -->
  <alias><family>tolmo-ui</family><prefer><family>Tolmo Test Sans</family></prefer></alias>
  <!-- like Arial: a metric-compatible family accepted in its place -->
  <alias binding="same"><family>Tolmo Metric</family><accept><family>Tolmo Test Sans</family></accept></alias>
  <!-- like Debian's Helvetica, which WebKit also tries for Arial -->
  <alias binding="same"><family>Helvetica</family><accept><family>Tolmo Test Sans</family></accept></alias>
  <!-- like Roboto: only the weak default any name gets -->
  <alias><family>Tolmo Weak</family><default><family>Tolmo Test Sans</family></default></alias>
</fontconfig>
)";
    config_ = FcConfigCreate();
    ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue));
    // The fonts are scanned here, after the rules are loaded, so the renaming takes effect.
    ASSERT_TRUE(FcConfigBuildFonts(config_));
  }
  // Runs even when an assertion in SetUp failed, hence the checks for a missing configuration and
  // an empty root_. The error code keeps a failed removal from throwing.
  void TearDown() override {
    if (config_) FcConfigDestroy(config_);
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  fs::path root_;
  FcConfig* config_ = nullptr;
};

// Case is ignored in family names. Arial has no rule of its own in this configuration and resolves
// through the one for Helvetica, while Courier has neither. Tolmo Weak names the one font only as
// a default, which is not enough to count.
TEST_F(PrivateFontConfig, AFamilyResolvesByItsNameOrAnAliasBeforeTheWeakDefaults) {
  const struct {
    const char* family;
    bool resolves;
  } cases[] = {
      {"Tolmo Test Sans", true},  {"tolmo test sans", true}, {"tolmo-ui", true},
      {"Tolmo Metric", true},     {"Tolmo Weak", false},     {kAbsent, false},
      {"Arial", true},            {"Courier", false},
  };
  for (const auto& c : cases) EXPECT_EQ(font_family_resolves(config_, c.family), c.resolves) << c.family;
}

// Kept entries retain their quotes and inner spaces and are joined by a comma and a space; empty
// entries vanish. In the escape case the first entry runs on past its escaped quote and comma and
// is kept unchecked, while 'Tolmo Weak"' has no escape, is checked and goes. When nothing would
// remain, as with Tolmo Weak and "Tolmo Absent", the list comes back as it was.
TEST_F(PrivateFontConfig, ListKeepsResolvingEntriesAndGenericsVerbatimInOrder) {
  const struct {
    const char* list;
    const char* kept;
  } cases[] = {
      {"tolmo-ui, Tolmo Weak, 'Tolmo Metric', sans-serif, \"Tolmo Absent\"", "tolmo-ui, 'Tolmo Metric', sans-serif"},
      {"Tolmo   Test\tSans,Tolmo Weak,monospace", "Tolmo   Test\tSans, monospace"},
      {"Tolmo Weak, SERIF, cursive, fantasy, -webkit-body", "SERIF, cursive, fantasy, -webkit-body"},
      // Entries with escapes stay unchecked; an escaped quote or comma ends nothing.
      {"\"Tolmo Weak\\\", x\", 'Tolmo Weak\"', Tolmo\\,Weak, Tolmo Weak", "\"Tolmo Weak\\\", x\", Tolmo\\,Weak"},
      // WebKit takes the generic names as generic even when quoted.
      {"\"sans-serif\", 'Sans', Tolmo Weak", "\"sans-serif\", 'Sans'"},
      {"Tolmo Weak, \"Tolmo Absent\"", "Tolmo Weak, \"Tolmo Absent\""},
      {"tolmo-ui,, ,Tolmo Weak", "tolmo-ui"},
  };
  for (const auto& c : cases) EXPECT_EQ(installed_font_families(config_, c.list), c.kept) << c.list;
}

}  // namespace
}  // namespace shell
