// tvt_type_json: the record list rendered once, at compile time, as compact
// JSON. Key order is fixed: record entries {"size","align","fields"}, field
// entries {"offset","size","type"}.
#include <array>

#include "capi/record_asserts.h"
#include "capi/record_layout.h"
#include "tvt/build_info.h"

namespace tvt::capi {
namespace {

// Writes into out when it has one, and counts either way, so the same
// rendering both sizes and fills the array.
class JsonSink {
 public:
  constexpr explicit JsonSink(char* out) : out_(out) {}

  constexpr void put(char c) {
    if (out_) out_[len_] = c;
    ++len_;
  }
  constexpr void put(std::string_view text) {
    for (char c : text) put(c);
  }
  constexpr void string(std::string_view text) {
    put('"');
    put(text);
    put('"');
  }
  constexpr void number(size_t value) {
    char digits[20] = {};
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) put(digits[--n]);
  }
  constexpr size_t length() const { return len_; }

 private:
  char* out_;
  size_t len_ = 0;
};

constexpr void renderField(JsonSink& out, const FieldLayout& field) {
  out.string(field.name);
  out.put(":{\"offset\":");
  out.number(field.offset);
  out.put(",\"size\":");
  out.number(field.size);
  out.put(",\"type\":");
  out.string(field.kind);
  out.put('}');
}

constexpr void renderRecord(JsonSink& out, const RecordLayout& record) {
  out.string(record.name);
  out.put(":{\"size\":");
  out.number(record.size);
  out.put(",\"align\":");
  out.number(record.align);
  out.put(",\"fields\":{");
  for (size_t i = 0; i < record.fields.size(); ++i) {
    if (i > 0) out.put(',');
    renderField(out, record.fields[i]);
  }
  out.put("}}");
}

constexpr void render(JsonSink& out) {
  out.put('{');
  bool first = true;
  for (const RecordLayout& record : kRecordLayouts) {
    if (!first) out.put(',');
    first = false;
    renderRecord(out, record);
  }
  out.put('}');
}

constexpr size_t kJsonLength = [] {
  JsonSink counter(nullptr);
  render(counter);
  return counter.length();
}();

constexpr std::array<char, kJsonLength + 1> kJson = [] {
  std::array<char, kJsonLength + 1> text{};
  JsonSink sink(text.data());
  render(sink);
  return text;
}();

}  // namespace
}  // namespace tvt::capi

extern "C" TVT_API const char* tvt_type_json(void) { return tvt::capi::kJson.data(); }
