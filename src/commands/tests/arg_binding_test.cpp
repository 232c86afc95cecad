/*
 * Pins what the page sees when a command's arguments are bound and its result is turned into a
 * reply. The binding tests feed small JSON bodies, or a bytes payload, to bind_arg and
 * bind_optional_arg and compare values and whole error texts. The reply test does the same for
 * make_reply's JSON. Since the texts are compared in full, any change of wording has to be made
 * here as well.
 */
#include "commands/binding/arg_binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/binding/reply.h"
#include "wire/replies/tab_info.h"
#include "wire/decode/spawn_args.h"

namespace {

using commands::bind_arg;
using commands::bind_optional_arg;
using commands::InvokeBody;
using nlohmann::json;

// Folds a binding into one string, "ok" or the error's text, so that good and bad outcomes fit the
// same column of a table. The bound value itself is not looked at.
template <class T>
std::string bound(const char* command, const char* key, const InvokeBody& body) {
  const auto result = bind_arg<T>(command, key, body);
  return result.ok() ? "ok" : lib::to_string(result.error());
}

TEST(ArgBindingTest, ErrorTexts) {
  struct Case {
    // Owns its text, because bound returns a temporary; expected may stay a pointer, as it points
    // to a literal.
    std::string outcome;
    const char* expected;
  };
  // Holds tabId but no bytes, so the error must name the key that was asked for.
  const InvokeBody only_tab = json::parse(R"({"tabId":1})");
  // The range cases sit outside the type: -1 and 70000 do not fit 0 to 65535, and 256 is one more
  // than a u8 holds. 1.5 is reported as a wrong type and not as a wrong value. For SpawnArgs, four
  // elements pass because the fifth, cwd, may be left out, while two fail with their length. A
  // body that is itself an array counts as lacking the key.
  const Case cases[] = {
      {bound<std::vector<std::uint8_t>>("write_input", "bytes", only_tab),
       "invalid args `bytes` for command `write_input`: command write_input missing required key bytes"},
      {bound<std::uint16_t>("resize_tab", "cols", json::parse(R"({"cols":-1})")),
       "invalid args `cols` for command `resize_tab`: invalid value: integer `-1`, expected u16"},
      {bound<std::uint16_t>("resize_tab", "cols", json::parse(R"({"cols":70000})")),
       "invalid args `cols` for command `resize_tab`: invalid value: integer `70000`, expected u16"},
      {bound<std::uint64_t>("resize_tab", "tabId", json::parse(R"({"tabId":1.5})")),
       "invalid args `tabId` for command `resize_tab`: invalid type: floating point `1.5`, expected u64"},
      {bound<std::uint64_t>("write_input", "tabId", InvokeBody(std::vector<std::uint8_t>{1, 2})),
       "invalid args `tabId` for command `write_input`: command write_input expected a value for key tabId but the "
       "IPC call used a bytes payload"},
      {bound<std::string>("git_status", "repo", json::parse(R"({"repo":null})")),
       "invalid args `repo` for command `git_status`: invalid type: null, expected a string"},
      {bound<std::vector<std::uint8_t>>("write_input", "bytes", json::parse(R"({"bytes":[1,256]})")),
       "invalid args `bytes` for command `write_input`: invalid value: integer `256`, expected u8"},
      {bound<std::vector<std::string>>("x", "args", json::parse(R"({"args":["a",1]})")),
       "invalid args `args` for command `x`: invalid type: integer `1`, expected a string"},
      {bound<bool>("x", "isDir", json::parse(R"({"isDir":"yes"})")),
       "invalid args `isDir` for command `x`: invalid type: string, expected a boolean"},
      {bound<wire::SpawnArgs>("spawn_tab", "args", json::parse(R"({"args":[80,24,8,16]})")), "ok"},
      {bound<wire::SpawnArgs>("spawn_tab", "args", json::parse(R"({"args":[80,24]})")),
       "invalid args `args` for command `spawn_tab`: invalid length 2, expected struct SpawnArgs with 5 elements"},
      {bound<std::uint64_t>("x", "tabId", json::parse("[1]")),
       "invalid args `tabId` for command `x`: command x missing required key tabId"},
  };
  // The left side is a std::string, so the texts are compared by content and not by address. A
  // mismatch does not keep the later rows from being checked.
  for (const auto& c : cases) EXPECT_EQ(c.outcome, c.expected);
}

// With an empty object both arguments of write_input are missing; binding tabId must report tabId
// and say nothing of bytes.
TEST(ArgBindingTest, FirstKeyBoundIsTheOneReported) {
  const InvokeBody empty = json::object();
  auto tab = bind_arg<std::uint64_t>("write_input", "tabId", empty);
  // An ASSERT, since the next step reads the error, which exists only if the binding failed.
  ASSERT_FALSE(tab.ok());
  EXPECT_EQ(lib::to_string(tab.error()),
            "invalid args `tabId` for command `write_input`: command write_input missing required key tabId");
}

TEST(ArgBindingTest, ArrayAndObjectArgsBindTheSame) {
  // Array elements fill the fields by position: 80 columns, 24 rows, a cell of 8 by 16 pixels,
  // then the folder. The object names the same five values.
  const auto from_array = bind_arg<wire::SpawnArgs>("spawn_tab", "args", json::parse(R"({"args":[80,24,8,16,"/"]})"));
  const auto from_object = bind_arg<wire::SpawnArgs>(
      "spawn_tab", "args", json::parse(R"({"args":{"cols":80,"rows":24,"cell_width_px":8,"cell_height_px":16,"cwd":"/"}})"));
  ASSERT_TRUE(from_array.ok());
  ASSERT_TRUE(from_object.ok());
  EXPECT_EQ(from_array.value(), from_object.value());
}

// A null and an absent key both mean no value. A value of the wrong type is still an error.
TEST(ArgBindingTest, OptionalArguments) {
  const auto null_passphrase = bind_optional_arg<std::string>("export_backup", "passphrase",
                                                              json::parse(R"({"passphrase":null})"));
  ASSERT_TRUE(null_passphrase.ok());
  EXPECT_EQ(null_passphrase.value(), std::nullopt);
  const auto absent = bind_optional_arg<std::string>("export_backup", "passphrase", json::object());
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(absent.value(), std::nullopt);
  const auto given = bind_optional_arg<std::string>("export_backup", "passphrase", json::parse(R"({"passphrase":"p"})"));
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given.value(), "p");
  // Optional covers absence, not a bad type: the number 1 fails with the same wording a required
  // string would give.
  const auto wrong = bind_optional_arg<std::string>("export_backup", "passphrase", json::parse(R"({"passphrase":1})"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(lib::to_string(wrong.error()),
            "invalid args `passphrase` for command `export_backup`: invalid type: integer `1`, expected a string");
  // A bytes payload has no keys at all, and that is an error here and not an absent argument, even
  // when the payload is empty.
  const auto bytes = bind_optional_arg<std::string>("export_backup", "passphrase", InvokeBody(std::vector<std::uint8_t>{}));
  EXPECT_FALSE(bytes.ok());
}

// Only the wording is tested, no state is looked up. The command is the first argument, though the
// text names the state first.
TEST(ArgBindingTest, MissingStateNamesParameterAndCommand) {
  EXPECT_EQ(lib::to_string(commands::missing_state("list_tabs", "registry")),
            "state `registry` of command `list_tabs` is not managed");
}

TEST(ReplyTest, ValuesAndErrors) {
  using commands::make_reply;
  // Compares the JSON as text, so the order of members and the spacing count too.
  const auto check = [](const commands::Reply& reply, bool ok, const char* json_text) {
    EXPECT_EQ(reply.ok, ok);
    EXPECT_EQ(reply.json, json_text);
  };
  check(make_reply(lib::Result<void>()), true, "null");
  check(make_reply(lib::Result<bool>(true)), true, "true");
  // The largest 64-bit unsigned number must keep all its digits; by way of a double it would come
  // out as 18446744073709551616.
  check(make_reply(lib::Result<std::uint64_t>(std::uint64_t{18446744073709551615u})), true, "18446744073709551615");
  check(make_reply(lib::Result<std::string>(std::string("window-2"))), true, "\"window-2\"");
  // An empty optional gives the same null as a result without a value.
  check(make_reply(lib::Result<std::optional<std::string>>(std::optional<std::string>())), true, "null");
  check(make_reply(lib::Result<std::vector<wire::TabInfo>>(std::vector<wire::TabInfo>{{4, "", wire::TabInfo::Kind::Terminal, {}, {}, false, false}})), true,
        R"([{"id":4,"title":"","kind":"terminal","host_id":null,"host_label":null,"disable_sftp":false,"disable_ssh":false}])");
  // An error's JSON is its text as a string, whatever type the result would have held.
  check(make_reply(lib::Result<int>(lib::AppError::UnknownTab{12})), false, "\"tab 12 not found\"");
  check(make_reply(lib::Result<void>(lib::AppError::Ssh{"SFTP is not available on this connection"})), false,
        "\"ssh error: SFTP is not available on this connection\"");
  // The expected text is a raw literal, so it holds a backslash and an n where the message has a
  // line break.
  check(make_reply(lib::Result<void>(lib::AppError::Other{"say \"no\"\n"})), false, R"("say \"no\"\n")");
}

}  // namespace
