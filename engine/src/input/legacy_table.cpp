/*
 * Builds, during compilation, one flat array of key sequences in which each listed key owns a
 * contiguous slice, and looks up the sequence for a key under the held modifiers and current
 * modes. The add functions drive Builder, which appends entries and records each key's slice;
 * buildLegacyTable calls them in turn and static_asserts check the totals. findLegacyEntry scans a
 * key's slice and takes the first entry whose conditions hold, so the order of the add calls is
 * part of the behaviour: specific entries come first, the catch-all last. The table is constant
 * after that, so lookups share no mutable state.
 */
#include "input/legacy_table.h"

#include <array>

#include "input/key_event.h"
#include "input/us_layout.h"

namespace tvt::input {
namespace {

constexpr char kEsc = '\x1b';

// Running past the capacity of bytes would stop the build, since these helpers are evaluated for
// the constexpr table. The longest sequence is twelve bytes, ESC [ 27;16;127 ~.
constexpr LegacySequence seq(std::string_view text) {
  LegacySequence s;
  for (char c : text) s.bytes[s.len++] = c;
  return s;
}

// Digits come out lowest first and are copied back in reverse: 127 is stored as 7, 2, 1. The do
// loop makes 0 yield one digit, and ten places hold the largest uint32_t.
constexpr void appendDecimal(LegacySequence& s, uint32_t value) {
  char digits[10] = {};
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) s.bytes[s.len++] = digits[--n];
}

// ESC [ n ; m final
constexpr LegacySequence csiModified(uint32_t n, uint16_t mods, char final) {
  // Shift+ctrl gives the parameter 1 + 1 + 4 = 6, so n = 1 with final 'A' becomes ESC [ 1;6 A.
  LegacySequence s = seq("\x1b[");
  appendDecimal(s, n);
  s.bytes[s.len++] = ';';
  appendDecimal(s, modifierParameter(mods));
  s.bytes[s.len++] = final;
  return s;
}

// ESC [ 27 ; m ; code ~, the modifyOtherKeys form.
constexpr LegacySequence csi27(uint16_t mods, uint32_t code) {
  LegacySequence s = seq("\x1b[27;");
  appendDecimal(s, modifierParameter(mods));
  s.bytes[s.len++] = ';';
  appendDecimal(s, code);
  s.bytes[s.len++] = '~';
  return s;
}

// ESC O m final, the keypad's application form with modifiers.
constexpr LegacySequence ss3Modified(uint16_t mods, char final) {
  LegacySequence s = seq("\x1bO");
  appendDecimal(s, modifierParameter(mods));
  s.bytes[s.len++] = final;
  return s;
}

constexpr uint16_t kShift = TVT_MODS_SHIFT;
constexpr uint16_t kCtrl = TVT_MODS_CTRL;
constexpr uint16_t kAlt = TVT_MODS_ALT;
constexpr uint16_t kSuper = TVT_MODS_SUPER;

// A key's slice of entries. A key never passed to begin keeps count 0 and so has no entries.
struct Span {
  uint16_t first = 0;
  uint16_t count = 0;
};

struct LegacyTable {
  std::array<LegacyEntry, kLegacyEntryCount> entries{};
  std::array<Span, kKeyCount> keys{};
  size_t entryCount = 0;
  size_t keyCount = 0;
};

// Appends a key's entries, in the order they are tried.
class Builder {
 public:
  constexpr explicit Builder(LegacyTable& table) : table_(table) {}

  // Must come before a key's add calls, and those must all be made before the next begin, because
  // the slice is only a start and a count. Calling it twice for one key would move first but keep
  // the old count.
  constexpr void begin(TvtKey key) {
    key_ = key;
    table_.keys[static_cast<size_t>(key)].first = static_cast<uint16_t>(table_.entryCount);
    ++table_.keyCount;
  }

  constexpr void add(LegacySequence sequence, uint16_t mods, ModeCondition cursor = ModeCondition::Any,
                     ModeCondition keypad = ModeCondition::Any,
                     ModifyOtherKeysCondition mok = ModifyOtherKeysCondition::Any) {
    // The same bytes in both places mean that backarrowKeyMode, which picks the alternative, makes
    // no difference to this key.
    addWithAlternative(sequence, sequence, mods, cursor, keypad, mok);
  }

  constexpr void addWithAlternative(LegacySequence sequence, LegacySequence alternative,
                                    uint16_t mods, ModeCondition cursor = ModeCondition::Any,
                                    ModeCondition keypad = ModeCondition::Any,
                                    ModifyOtherKeysCondition mok = ModifyOtherKeysCondition::Any,
                                    bool anyMods = false) {
    table_.entries[table_.entryCount++] = {sequence, alternative, static_cast<uint8_t>(mods),
                                           anyMods, cursor, keypad, mok};
    ++table_.keys[static_cast<size_t>(key_)].count;
  }

  // The entry without modifiers, last, serving any modifiers left over.
  constexpr void addUnmodified(LegacySequence sequence, ModeCondition cursor = ModeCondition::Any,
                               ModeCondition keypad = ModeCondition::Any) {
    // anyMods lets this entry match whatever is held, so anything added after it under the same
    // modes would never be reached.
    addWithAlternative(sequence, sequence, 0, cursor, keypad, ModifyOtherKeysCondition::Any,
                       true);
  }

 private:
  LegacyTable& table_;
  TvtKey key_ = 0;
};

constexpr uint16_t kFirstModifierSet = 1;
// The loops count from 1 to this value, which visits exactly the non-empty modifier combinations
// only while the four flags are the lowest four bits, making 15 sets.
constexpr uint16_t kLastModifierSet = kShift | kCtrl | kAlt | kSuper;

// Arrows, Home, End and their keypad twins: CSI or SS3 by the cursor mode.
constexpr void addCursorKey(Builder& b, TvtKey key, char final) {
  b.begin(key);
  // Modified entries ignore the cursor mode: ctrl+Up is ESC [ 1;5 A in both. Only the bare key
  // below switches between ESC [ A and ESC O A.
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) b.add(csiModified(1, m, final), m);
  LegacySequence normal = seq("\x1b[");
  LegacySequence application = seq("\x1bO");
  normal.bytes[normal.len++] = final;
  application.bytes[application.len++] = final;
  b.addUnmodified(normal, ModeCondition::Normal);
  b.addUnmodified(application, ModeCondition::Application);
}

// ESC [ n ~ and ESC [ n ; m ~.
constexpr void addTildeKey(Builder& b, TvtKey key, uint32_t n) {
  b.begin(key);
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) b.add(csiModified(n, m, '~'), m);
  LegacySequence plain = seq("\x1b[");
  appendDecimal(plain, n);
  plain.bytes[plain.len++] = '~';
  b.addUnmodified(plain);
}

// F1 to F4: SS3 alone, CSI with modifiers (F3 in its tilde form).
constexpr void addF1ToF4(Builder& b, TvtKey key, char final) {
  b.begin(key);
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) {
    // 'R' serves here as the mark for F3: ctrl+F3 becomes ESC [ 13;5 ~, while F3 alone still ends
    // as ESC O R.
    b.add(final == 'R' ? csiModified(13, m, '~') : csiModified(1, m, final), m);
  }
  LegacySequence plain = seq("\x1bO");
  plain.bytes[plain.len++] = final;
  b.addUnmodified(plain);
}

// Keypad keys in application mode; the plain form serves no modifiers.
constexpr void addKeypadApplicationEntries(Builder& b, char final) {
  // The caller must have called begin. Every entry asks for application mode, so in normal mode
  // nothing here matches and encodeLegacy goes on to the key's text. Shift+keypad 5 in application
  // mode is ESC O 2 u.
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) {
    b.add(ss3Modified(m, final), m, ModeCondition::Any, ModeCondition::Application);
  }
  LegacySequence plain = seq("\x1bO");
  plain.bytes[plain.len++] = final;
  b.add(plain, 0, ModeCondition::Any, ModeCondition::Application);
}

constexpr void addEnter(Builder& b) {
  b.begin(TVT_KEY_ENTER);
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) {
    // Alt gets two entries: ESC CR while modifyOtherKeys is off, and otherwise the general form
    // below, ESC [ 27;3;13 ~. The conditional one must be added first, since the general one
    // matches in both states.
    if (m == kAlt) {
      b.add(seq("\x1b\r"), m, ModeCondition::Any, ModeCondition::Any,
            ModifyOtherKeysCondition::Off);
    }
    b.add(csi27(m, 13), m);
  }
  b.addUnmodified(seq("\r"));
}

constexpr void addTab(Builder& b) {
  b.begin(TVT_KEY_TAB);
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) {
    // Shift and alt have short forms while modifyOtherKeys is off; when it is on, shift+Tab falls
    // to the next entry, ESC [ 27;2;9 ~. The other sets use that form in either state, so ctrl+Tab
    // is ESC [ 27;5;9 ~.
    if (m == kShift || m == kAlt) {
      b.add(seq(m == kShift ? "\x1b[Z" : "\x1b\t"), m, ModeCondition::Any, ModeCondition::Any,
            ModifyOtherKeysCondition::Off);
    }
    b.add(csi27(m, 9), m);
  }
  b.addUnmodified(seq("\t"));
}

constexpr void addEscape(Builder& b) {
  b.begin(TVT_KEY_ESCAPE);
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) {
    // Unlike Enter and Tab, alt+Escape keeps its ESC prefix form whatever the modifyOtherKeys
    // state.
    b.add(m == kAlt ? seq("\x1b\x1b") : csi27(m, 27), m);
  }
  b.addUnmodified(seq("\x1b"));
}

// Without modifyOtherKeys: ctrl picks BS over DEL and alt adds ESC, except
// that shift+ctrl+alt falls through to plain DEL.
constexpr LegacySequence backspaceWithoutModifyOtherKeys(uint16_t m) {
  LegacySequence s;
  // Ctrl+alt gives ESC BS. Shift and super have no effect on the bytes, so shift alone gives DEL.
  if (m & kAlt) s.bytes[s.len++] = kEsc;
  s.bytes[s.len++] = (m & kCtrl) ? '\x08' : '\x7f';
  return s;
}

constexpr void addBackspace(Builder& b) {
  b.begin(TVT_KEY_BACKSPACE);
  for (uint16_t m = kFirstModifierSet; m <= kLastModifierSet; ++m) {
    // Ctrl alone has one entry for both modifyOtherKeys states. Its pair is the reverse of the
    // bare key's, so with backarrowKeyMode the two swap: Backspace sends BS and ctrl+Backspace
    // DEL.
    if (m == kCtrl) {
      b.addWithAlternative(seq("\x08"), seq("\x7f"), m);
      continue;
    }
    // Leaving this set out of the off state sends it to the catch-all at the end, which also
    // follows backarrowKeyMode. With modifyOtherKeys on it has its entry below, ESC [ 27;8;127 ~.
    if (m != (kShift | kCtrl | kAlt)) {
      b.add(backspaceWithoutModifyOtherKeys(m), m, ModeCondition::Any, ModeCondition::Any,
            ModifyOtherKeysCondition::Off);
    }
    b.add(csi27(m, 127), m, ModeCondition::Any, ModeCondition::Any, ModifyOtherKeysCondition::On);
  }
  b.addWithAlternative(seq("\x7f"), seq("\x08"), 0, ModeCondition::Any, ModeCondition::Any,
                       ModifyOtherKeysCondition::Any, true);
}

constexpr LegacyTable buildLegacyTable() {
  LegacyTable table;
  Builder b(table);
  const struct {
    TvtKey key;
    char final;
  } cursorKeys[] = {
      {TVT_KEY_ARROW_UP, 'A'},   {TVT_KEY_ARROW_DOWN, 'B'},   {TVT_KEY_ARROW_RIGHT, 'C'},
      {TVT_KEY_ARROW_LEFT, 'D'}, {TVT_KEY_HOME, 'H'},         {TVT_KEY_END, 'F'},
      {TVT_KEY_NUMPAD_UP, 'A'},  {TVT_KEY_NUMPAD_DOWN, 'B'},  {TVT_KEY_NUMPAD_RIGHT, 'C'},
      {TVT_KEY_NUMPAD_LEFT, 'D'}, {TVT_KEY_NUMPAD_BEGIN, 'E'}, {TVT_KEY_NUMPAD_HOME, 'H'},
      {TVT_KEY_NUMPAD_END, 'F'}};
  for (const auto& k : cursorKeys) addCursorKey(b, k.key, k.final);

  const struct {
    TvtKey key;
    uint32_t n;
  } tildeKeys[] = {
      {TVT_KEY_INSERT, 2},        {TVT_KEY_DELETE, 3},        {TVT_KEY_PAGE_UP, 5},
      {TVT_KEY_PAGE_DOWN, 6},     {TVT_KEY_NUMPAD_INSERT, 2}, {TVT_KEY_NUMPAD_DELETE, 3},
      {TVT_KEY_NUMPAD_PAGE_UP, 5}, {TVT_KEY_NUMPAD_PAGE_DOWN, 6}, {TVT_KEY_F5, 15},
      {TVT_KEY_F6, 17},           {TVT_KEY_F7, 18},           {TVT_KEY_F8, 19},
      {TVT_KEY_F9, 20},           {TVT_KEY_F10, 21},          {TVT_KEY_F11, 23},
      {TVT_KEY_F12, 24}};
  for (const auto& k : tildeKeys) addTildeKey(b, k.key, k.n);

  addF1ToF4(b, TVT_KEY_F1, 'P');
  addF1ToF4(b, TVT_KEY_F2, 'Q');
  addF1ToF4(b, TVT_KEY_F3, 'R');
  addF1ToF4(b, TVT_KEY_F4, 'S');

  const struct {
    TvtKey key;
    char final;
  } keypadKeys[] = {
      {TVT_KEY_NUMPAD_0, 'p'},        {TVT_KEY_NUMPAD_1, 'q'},       {TVT_KEY_NUMPAD_2, 'r'},
      {TVT_KEY_NUMPAD_3, 's'},        {TVT_KEY_NUMPAD_4, 't'},       {TVT_KEY_NUMPAD_5, 'u'},
      {TVT_KEY_NUMPAD_6, 'v'},        {TVT_KEY_NUMPAD_7, 'w'},       {TVT_KEY_NUMPAD_8, 'x'},
      {TVT_KEY_NUMPAD_9, 'y'},        {TVT_KEY_NUMPAD_ADD, 'k'},     {TVT_KEY_NUMPAD_SUBTRACT, 'm'},
      {TVT_KEY_NUMPAD_MULTIPLY, 'j'}, {TVT_KEY_NUMPAD_DIVIDE, 'o'},  {TVT_KEY_NUMPAD_DECIMAL, 'n'},
      {TVT_KEY_NUMPAD_ENTER, 'M'}};
  for (const auto& k : keypadKeys) {
    b.begin(k.key);
    addKeypadApplicationEntries(b, k.final);
    // Keypad Enter alone has a normal-mode entry, so it sends CR there with any modifiers held;
    // the other keys in this list rely on their text.
    if (k.key == TVT_KEY_NUMPAD_ENTER) b.addUnmodified(seq("\r"), ModeCondition::Any, ModeCondition::Normal);
  }

  addEnter(b);
  addTab(b);
  addEscape(b);
  addBackspace(b);
  return table;
}

constexpr LegacyTable kLegacyTable = buildLegacyTable();
// The counts size the arrays and must move with the lists above: one more tilde key adds 1 key and
// 16 entries, one more cursor key 1 key and 17 entries.
static_assert(kLegacyTable.keyCount == kLegacyKeyCount, "legacy keys");
static_assert(kLegacyTable.entryCount == kLegacyEntryCount, "legacy entries");

constexpr bool holds(ModeCondition condition, bool application) {
  // Normal passes when application is false, because both sides of the comparison are then false.
  return condition == ModeCondition::Any ||
         (condition == ModeCondition::Application) == application;
}

constexpr bool holds(ModifyOtherKeysCondition condition, bool on) {
  return condition == ModifyOtherKeysCondition::Any ||
         (condition == ModifyOtherKeysCondition::On) == on;
}

}  // namespace

std::span<const LegacyEntry> legacyEntriesFor(TvtKey key) {
  // key indexes the array directly, so a value out of range gets an empty span instead.
  if (key < 0 || key >= kKeyCount) return {};
  Span span = kLegacyTable.keys[static_cast<size_t>(key)];
  return {kLegacyTable.entries.data() + span.first, span.count};
}

const LegacyEntry* findLegacyEntry(TvtKey key, const LegacyConditions& c) {
  for (const LegacyEntry& e : legacyEntriesFor(key)) {
    // Shift+ctrl+alt+Backspace with modifyOtherKeys off matches its own entry's modifiers but
    // fails that entry's On condition, so the scan runs on to the catch-all.
    bool modsMatch = e.mods == c.heldMods || (e.anyMods && e.mods == 0);
    if (modsMatch && holds(e.cursor, c.cursorApplication) && holds(e.keypad, c.keypadApplication) &&
        holds(e.modifyOtherKeys, c.modifyOtherKeys)) {
      // Points into the constant table, so it stays valid for the life of the program. Null tells
      // the caller to try control characters and text.
      return &e;
    }
  }
  return nullptr;
}

}  // namespace tvt::input
