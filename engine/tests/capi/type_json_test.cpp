/*
 * Compares the layout description returned by tvt_type_json with what the compiler says about the
 * same C records. The shared record list is expanded twice at compile time, once into field
 * offsets and sizes and once into record sizes and alignments. The tests parse the text and hold
 * it against those two tables, then pin key order, compactness and type names. Order can be
 * checked only because ordered_json keeps keys as they were written.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "capi/record_list.h"
#include "tvt/tvt.h"

namespace {

using Json = nlohmann::ordered_json;

// What the compiler itself says about every field the record list names.
struct CompiledField {
  // Both names are stringized from the record list and serve as JSON keys in the lookups.
  const char* record;
  const char* field;
  size_t offset;
  size_t size;
};

// The offset, size and kind given in the list are ignored on purpose: using them would compare the
// list with itself. The null pointer is never followed, since sizeof does not evaluate its
// operand.
#define TVT_COMPILED_FIELD(record, field, at, bytes, kind) \
  CompiledField{#record, #field, offsetof(record, field), sizeof(((record*)0)->field)},
// FIELDS is itself a macro. Handing it TVT_COMPILED_FIELD yields one initializer per field, and
// the trailing commas join all records into one list.
#define TVT_COMPILED_RECORD(record, bytes, align, FIELDS) FIELDS(TVT_COMPILED_FIELD)
const std::vector<CompiledField> kCompiledFields = {TVT_RECORD_LIST(TVT_COMPILED_RECORD)};

#define TVT_COMPILED_SIZE(record, bytes, align, FIELDS) {#record, sizeof(record), alignof(record)},
const std::vector<std::tuple<std::string, size_t, size_t>> kCompiledRecords = {
    TVT_RECORD_LIST(TVT_COMPILED_SIZE)};

Json parsed() { return Json::parse(tvt_type_json()); }

TEST(TypeJson, IsCompactJson) {
  std::string text = tvt_type_json();
  EXPECT_EQ(text.find_first_of(" \t\r\n"), std::string::npos);
  EXPECT_EQ(parsed().dump(), text);  // same content and key order when written back compactly
}

TEST(TypeJson, ListsEveryRecordInOrder) {
  // Names are sorted by length, then alphabetically: TvtPoint and TvtStyle have 8 characters,
  // TvtString has 9. A new record has to be placed accordingly.
  const std::vector<std::string> expected = {
      "TvtPoint", "TvtStyle", "TvtString", "TvtGridRef", "TvtColorRgb", "TvtSelection",
      "TvtStyleColor", "TvtMousePosition", "TvtSizeReportSize", "TvtPointCoordinate",
      "TvtTerminalOptions", "TvtDeviceAttributes", "TvtMouseEncoderSize", "TvtRenderStateColors",
      "TvtTerminalScrollbar", "TvtFormatterScreenExtra", "TvtFormatterTerminalExtra",
      "TvtTerminalScrollViewport", "TvtDeviceAttributesPrimary", "TvtDeviceAttributesTertiary",
      "TvtFormatterTerminalOptions", "TvtDeviceAttributesSecondary"};
  Json json = parsed();
  std::vector<std::string> names;
  for (const auto& [name, entry] : json.items()) names.push_back(name);
  EXPECT_EQ(names, expected);
}

TEST(TypeJson, KeyOrderOfEntries) {
  Json json = parsed();
  for (const auto& [name, record] : json.items()) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"size", "align", "fields"})) << name;
    for (const auto& [field, layout] : record["fields"].items()) {
      std::vector<std::string> field_keys;
      for (const auto& [key, value] : layout.items()) field_keys.push_back(key);
      EXPECT_EQ(field_keys, (std::vector<std::string>{"offset", "size", "type"}))
          << name << "." << field;
    }
  }
}

TEST(TypeJson, AgreesWithTheCompiler) {
  Json json = parsed();
  for (const auto& [name, size, align] : kCompiledRecords) {
    ASSERT_TRUE(json.contains(name)) << name;
    EXPECT_EQ(json[name]["size"], size) << name;
    EXPECT_EQ(json[name]["align"], align) << name;
  }
  // Equal totals catch a field that only the JSON has; the loop below catches one that only the
  // compiler knows.
  size_t described = 0;
  for (const auto& [name, record] : json.items()) described += record["fields"].size();
  EXPECT_EQ(described, kCompiledFields.size());
  for (const CompiledField& f : kCompiledFields) {
    // On a non-const Json, operator[] inserts null for a missing key, so an absent field fails the
    // comparisons instead of throwing.
    const Json& layout = json[f.record]["fields"][f.field];
    EXPECT_EQ(layout["offset"], f.offset) << f.record << "." << f.field;
    EXPECT_EQ(layout["size"], f.size) << f.record << "." << f.field;
  }
}

TEST(TypeJson, FieldsAreInOrderAndInsideTheirRecord) {
  Json json = parsed();
  for (const auto& [name, record] : json.items()) {
    // First byte after the previous field. Gaps are allowed because of padding; overlaps are not.
    size_t end = 0;
    for (const auto& [field, layout] : record["fields"].items()) {
      size_t offset = layout["offset"];
      EXPECT_GE(offset, end) << name << "." << field << " overlaps the field before it";
      end = offset + layout["size"].get<size_t>();
    }
    EXPECT_LE(end, record["size"].get<size_t>()) << name;
  }
}

TEST(TypeJson, RenderStateColors) {
  Json json = parsed();
  const Json& colors = json["TvtRenderStateColors"];
  EXPECT_EQ(colors["size"], 792);
  // 256 colours of 3 bytes make 768. The palette ends at 18 + 768 = 786, inside the 792 bytes of
  // the record.
  EXPECT_EQ(colors["fields"]["palette"],
            (Json{{"offset", 18}, {"size", 768}, {"type", "array"}}));
}

TEST(TypeJson, FieldTypes) {
  Json json = parsed();
  struct Case {
    const char* record;
    const char* field;
    const char* type;
  };
  // One example or more for each type name checked here; "array" is covered by the palette test
  // above.
  for (const Case& c : {Case{"TvtPoint", "tag", "enum"}, Case{"TvtPoint", "value", "opaque"},
                        Case{"TvtStyle", "fg_color", "struct"}, Case{"TvtStyle", "bold", "bool"},
                        Case{"TvtStyle", "underline", "i32"}, Case{"TvtString", "ptr", "pointer"},
                        Case{"TvtGridRef", "node", "opaque"}, Case{"TvtColorRgb", "r", "u8"},
                        Case{"TvtPointCoordinate", "x", "u16"},
                        Case{"TvtDeviceAttributesTertiary", "unit_id", "u32"},
                        Case{"TvtTerminalScrollbar", "len", "u64"},
                        Case{"TvtMousePosition", "x", "f32"},
                        Case{"TvtFormatterTerminalOptions", "selection", "pointer"}}) {
    EXPECT_EQ(json[c.record]["fields"][c.field]["type"], c.type) << c.record << "." << c.field;
  }
}

TEST(TypeJson, SameTextOnEveryCall) { EXPECT_EQ(tvt_type_json(), tvt_type_json()); }

}  // namespace
