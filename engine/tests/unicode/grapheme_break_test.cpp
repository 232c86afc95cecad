#include "unicode/grapheme_break.h"

#include "unicode/properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tvt::unicode {
namespace {

struct Case {
  std::string line;
  std::vector<uint32_t> codepoints;
  std::vector<bool> boundaries;  // boundaries[i]: between codepoints[i] and [i + 1]
};

std::vector<Case> loadCases() {
  const auto path = std::filesystem::path(TVT_UNICODE_TEST_DATA_DIR) / "GraphemeBreakTest.txt";
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Case c{line, {}, {}};
    std::istringstream words(line);
    std::string word;
    bool pendingBoundary = false;
    while (words >> word) {
      if (word == "÷" || word == "×") {
        pendingBoundary = word == "÷";
        continue;
      }
      if (!c.codepoints.empty()) c.boundaries.push_back(pendingBoundary);
      c.codepoints.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<bool> computeBoundaries(const std::vector<uint32_t>& cps) {
  std::vector<bool> out;
  uint8_t state = 0;
  for (size_t i = 1; i < cps.size(); ++i) out.push_back(graphemeBreak(cps[i - 1], cps[i], state));
  return out;
}

// The engine's cluster rules differ from the UCD's in two places:
// - CR, LF and the other controls have no class of their own, so the rules
//   that break around controls (GB3-GB5) do not apply;
// - an emoji modifier joins only directly after an emoji modifier base; after
//   any other character it starts a cluster of its own.
bool hasControl(const std::vector<uint32_t>& cps) {
  for (uint32_t cp : cps) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return true;
  }
  return false;
}

bool isModifier(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

bool hasModifierAfterNonBase(const std::vector<uint32_t>& cps) {
  for (size_t i = 1; i < cps.size(); ++i) {
    if (isModifier(cps[i]) && properties(cps[i - 1]).breakClass() != BreakClass::EmojiModifierBase) return true;
  }
  return false;
}

TEST(GraphemeBreakTest, UcdCasesPassExceptTheEnginesDeviations) {
  const std::vector<Case> cases = loadCases();
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    if (hasControl(c.codepoints) || hasModifierAfterNonBase(c.codepoints)) {
      continue;
    }
    EXPECT_EQ(computeBoundaries(c.codepoints), c.boundaries) << c.line;
  }
}

TEST(GraphemeBreakTest, DeviationsBehaveAsTheEngineDefines) {
  struct Row {
    std::vector<uint32_t> cps;
    std::vector<bool> boundaries;
  };
  const Row rows[] = {
      {{0x0D, 0x0A}, {true}},                   // CR LF is two clusters
      {{0x0D, 0x0308}, {false}},                // a mark joins a control
      {{0x41, 0x01}, {true}},                   // a control after a letter: other before other
      {{0x61, 0x1F3FB}, {true}},                // modifier after a letter starts a cluster
      {{0x1F44D, 0x1F3FB}, {false}},            // modifier after a modifier base joins
      {{0x1F44D, 0x1F3FB, 0x1F3FB}, {false, true}},  // only directly after the base
  };
  for (const Row& row : rows) EXPECT_EQ(computeBoundaries(row.cps), row.boundaries) << std::hex << row.cps[0];
}

TEST(GraphemeBreakTest, SequencesAndTheirStates) {
  struct Row {
    const char* name;
    std::vector<uint32_t> cps;
    std::vector<bool> boundaries;
  };
  const Row rows[] = {
      {"three regional indicators", {0x1F1E9, 0x1F1EA, 0x1F1EB}, {false, true}},
      {"four regional indicators", {0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7}, {false, true, false}},
      {"family zwj sequence", {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}, {false, false, false, false}},
      {"modifier inside a zwj sequence", {0x1F468, 0x1F3FB, 0x200D, 0x1F4BB}, {false, false, false}},
      {"zwj after a letter does not join a pictograph", {0x61, 0x200D, 0x1F600}, {false, true}},
      {"zwnj keeps an emoji sequence", {0x1F600, 0x200C, 0x200D, 0x1F600}, {false, false, false}},
      {"devanagari conjunct", {0x0915, 0x094D, 0x0924}, {false, false}},
      {"conjunct through extend and zwj", {0x0915, 0x0300, 0x200D, 0x094D, 0x0924}, {false, false, false, false}},
      {"zwnj ends a conjunct", {0x0915, 0x094D, 0x200C, 0x0924}, {false, false, true}},
      {"myanmar stacker links", {0x1000, 0x1039, 0x1001}, {false, false}},
      {"khmer coeng links", {0x1780, 0x17D2, 0x1781}, {false, false}},
      {"balinese adeg adeg links", {0x1B13, 0x1B44, 0x1B13}, {false, false}},
      {"linker after a non-consonant", {0x0905, 0x094D, 0x0924}, {false, true}},
      {"hangul L V T", {0x1100, 0x1161, 0x11A8}, {false, false}},
      {"hangul LV T and LVT T", {0xAC00, 0x11A8, 0xAC01, 0x11A8}, {false, true, false}},
      {"prepend joins what follows", {0x0600, 0x0041}, {false}},
      {"spacing mark joins", {0x0915, 0x0903}, {false}},
  };
  for (const Row& row : rows) EXPECT_EQ(computeBoundaries(row.cps), row.boundaries) << row.name;
}

TEST(GraphemeBreakTest, StateStaysBelowFive) {
  for (unsigned entry = 0; entry < kBreakTableSize; ++entry) EXPECT_LE(kBreakTable[entry] >> 1, 4) << entry;
}

}  // namespace
}  // namespace tvt::unicode
