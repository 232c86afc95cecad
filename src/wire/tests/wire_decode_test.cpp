/*
 * Checks how JSON from the page is decoded into argument and configuration records, and the exact
 * error text when it does not fit. A large table runs outcome for many record types and compares
 * "ok" or the message; the tests after it use decoded to look at the resulting values, such as
 * defaults, optional fields and chosen variants. Records are accepted both as objects and as
 * arrays read by position, so many inputs come in both shapes. The last test makes sure that
 * secrets do not turn up in error messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "wire/decode/attach_tabs_args.h"
#include "wire/decode/config_records.h"
#include "wire/decode/key_event_wire.h"
#include "wire/decode/mouse_event_wire.h"
#include "wire/decode/scroll_kind_wire.h"
#include "wire/decode/spawn_args.h"
#include "wire/decode/ssh_connect_args.h"
#include "wire/decode/tear_off_window_args.h"
#include "wire/decode/webdav_params.h"

namespace {

using wire::decode;
using wire::Json;

// "ok" or the error's text.
template <class T>
std::string outcome(const char* json) {
  // Parsing comes first, so an input must itself be valid JSON; what is tested is the decoding of
  // the parsed tree.
  const auto decoded = decode<T>(Json::parse(json));
  return decoded.ok() ? "ok" : lib::to_string(decoded.error());
}

// Decodes a value that a test wants to inspect. A failure is recorded with the input and its
// error, yet the test goes on with a default T, so T must be default-constructible and later
// checks may fail as a consequence.
template <class T>
T decoded(const char* json) {
  auto result = decode<T>(Json::parse(json));
  EXPECT_TRUE(result.ok()) << json << ": " << (result.ok() ? "" : lib::to_string(result.error()));
  // Calling value() on an rvalue lets the record be moved out of the result; this is reached only
  // when ok() holds.
  return result.ok() ? std::move(result).value() : T{};
}

// One table row. The instantiation of outcome is kept as a plain function pointer, which gives
// rows for different record types one common type.
struct Case {
  std::string (*run)(const char*);
  // Not owned: the text must stay alive until the loop has run.
  const char* json;
  const char* expected;
};

// The fields of a key event without the enclosing braces, so a test can close the object at once
// or first append utf8. Only ctrl and num_lock are true among the flags.
constexpr const char* kKey = R"("code":"KeyA","action":"press","unshifted_codepoint":97,"shift":false,"ctrl":true,"alt":false,"super_key":false,"caps_lock":false,"num_lock":true)";
// A complete connect config that leaves out the optional stored_fingerprint, disable_sftp and
// disable_ssh.
constexpr const char* kSsh = R"({"host_id":7,"label":"box","hostname":"10.0.0.2","port":22,"username":"me","auth":{"kind":"agent"},"forwards":[]})";

// Arrays are read by position, and a short one is reported with its own length and the full field
// count: [80,24,8] gives 3 against 5. Whether trailing elements may be missing depends on the
// record. SpawnArgs takes four of its five and SshConnectConfig eight of its ten, but
// SshForwardConfig and TerminalPrefs need all six, although their object shape may omit some of
// those fields. UiPrefs accepts even [] and {}. An array that is too long gets a different
// message, which expects fewer elements.
TEST(WireDecodeTest, Table) {
  // The rows keep pointers from c_str(), so these strings are named locals that outlive the loop;
  // a temporary would be gone once the table is built.
  const std::string key_object = std::string("{") + kKey + "}";
  const std::string key_with_utf8 = std::string("{") + kKey + R"(,"utf8":"a"})";
  // The config keeps its object shape inside the outer array, so the two shapes can be mixed
  // between levels.
  const std::string ssh_args_array = std::string("[") + kSsh + ",80,24,8,16]";
  // Stops after cols, so rows is expected as the first field reported missing.
  const std::string ssh_args_object = std::string("{\"config\":") + kSsh + ",\"cols\":80}";
  // Several numbers sit just past a limit: 256 for u8, 65536 for u16, 4294967296 for u32 and
  // 2147483648 for i32. Integer fields take no floating point number, not even 80.0. A tagged
  // record in array shape has its tag first, and lengths count only what follows it: ["delta"] has
  // length 0 and ["delta",1,2] length 2, while ["top",1,2] passes because top has no fields to
  // fill. The plain enumerations also accept a map with one key and null, such as {"remote":null}.
  // A palette needs exactly 16 entries, so 15 and 17 both fail.
  const Case cases[] = {
      // Records: object shape, array shape, unknown keys, lengths.
      {outcome<wire::KeyEventWire>, key_object.c_str(), "ok"},
      {outcome<wire::KeyEventWire>, key_with_utf8.c_str(), "ok"},
      {outcome<wire::KeyEventWire>, R"(["KeyA","press",null,97,false,true,false,false,false,true])", "ok"},
      {outcome<wire::KeyEventWire>, R"(["KeyA","press",97,false])",
       "invalid type: integer `97`, expected a string"},
      {outcome<wire::KeyEventWire>, R"(["KeyA","press",null,97])",
       "invalid length 4, expected struct KeyEventWire with 10 elements"},
      {outcome<wire::KeyEventWire>, R"({"code":"KeyA"})", "missing field `action`"},
      {outcome<wire::KeyEventWire>, R"("KeyA")", "invalid type: string, expected struct KeyEventWire"},
      {outcome<wire::KeyEventWire>, "null", "invalid type: null, expected struct KeyEventWire"},
      {outcome<wire::SpawnArgs>, R"({"cols":80,"rows":24,"cell_width_px":8,"cell_height_px":16,"extra":[1]})", "ok"},
      {outcome<wire::SpawnArgs>, "[80,24,8,16]", "ok"},
      {outcome<wire::SpawnArgs>, "[80,24,8,16,null]", "ok"},
      {outcome<wire::SpawnArgs>, "[80,24,8,16,null,1]", "invalid length 6, expected fewer elements in array"},
      {outcome<wire::SpawnArgs>, "[80,24,8]", "invalid length 3, expected struct SpawnArgs with 5 elements"},
      {outcome<wire::SpawnArgs>, "[80,24,8,16,5]", "invalid type: integer `5`, expected a string"},
      {outcome<wire::SpawnArgs>, R"({"rows":24})", "missing field `cols`"},
      {outcome<wire::SpawnArgs>, "[-1,24,8,16]", "invalid value: integer `-1`, expected u16"},
      {outcome<wire::SpawnArgs>, "[70000,24,8,16]", "invalid value: integer `70000`, expected u16"},
      {outcome<wire::SpawnArgs>, "[80.5,24,8,16]", "invalid type: floating point `80.5`, expected u16"},
      {outcome<wire::SpawnArgs>, "[80.0,24,8,16]", "invalid type: floating point `80.0`, expected u16"},
      {outcome<wire::SpawnArgs>, R"(["80",24,8,16])", "invalid type: string, expected u16"},
      {outcome<wire::SpawnArgs>, "[80,24,8,4294967296]", "invalid value: integer `4294967296`, expected u32"},
      {outcome<wire::SpawnArgs>, "7", "invalid type: integer `7`, expected struct SpawnArgs"},
      {outcome<wire::MouseEventWire>, R"(["press",0,3,4,false,false,false,false])", "ok"},
      {outcome<wire::MouseEventWire>, R"(["press",256,3,4,false,false,false,false])",
       "invalid value: integer `256`, expected u8"},
      {outcome<wire::MouseEventWire>, R"(["press",0,3,4,false,false,false])",
       "invalid length 7, expected struct MouseEventWire with 8 elements"},
      {outcome<wire::MouseEventWire>, R"({"action":"move","button":1,"col":0,"row":0,"shift":1,"ctrl":false,"alt":false,"meta":false})",
       "invalid type: integer `1`, expected a boolean"},
      {outcome<wire::TearOffWindowArgs>, "[100,200.5,640,480]", "ok"},
      {outcome<wire::TearOffWindowArgs>, "[100,200.5,640]",
       "invalid length 3, expected struct TearOffWindowArgs with 4 elements"},
      {outcome<wire::TearOffWindowArgs>, R"({"screen_x":true})", "invalid type: boolean `true`, expected f64"},
      {outcome<wire::AttachTabsArgs>, R"({"tab_ids":[1,2],"target_label":"main","payload":null})", "ok"},
      {outcome<wire::AttachTabsArgs>, R"({"tab_ids":[],"target_label":"main"})", "missing field `payload`"},
      {outcome<wire::AttachTabsArgs>, R"({"tab_ids":[-1],"target_label":"main","payload":1})",
       "invalid value: integer `-1`, expected u64"},
      {outcome<wire::AttachTabsArgs>, R"({"tab_ids":{},"target_label":"main","payload":1})",
       "invalid type: map, expected a sequence"},
      {outcome<wire::AttachTabsArgs>, R"([[1],"main"])",
       "invalid length 2, expected struct AttachTabsArgs with 3 elements"},
      {outcome<wire::WebdavParams>, R"(["https://dav/x","u","p"])", "ok"},
      {outcome<wire::WebdavParams>, R"({"url":"https://dav/x","username":"u","password":5})",
       "invalid type: integer `5`, expected a string"},
      {outcome<wire::WebdavParams>, R"(["https://dav/x","u"])",
       "invalid length 2, expected struct WebdavParams with 3 elements"},

      // Tagged enumeration inside the object.
      {outcome<wire::ScrollKindWire>, R"({"kind":"page_up"})", "ok"},
      {outcome<wire::ScrollKindWire>, R"({"kind":"top","delta":5})", "ok"},
      {outcome<wire::ScrollKindWire>, R"(["top",1,2])", "ok"},
      {outcome<wire::ScrollKindWire>, R"({"kind":"delta","delta":-3})", "ok"},
      {outcome<wire::ScrollKindWire>, R"(["delta",-3])", "ok"},
      {outcome<wire::ScrollKindWire>, R"("top")", "invalid type: string, expected internally tagged enum ScrollKindWire"},
      {outcome<wire::ScrollKindWire>, R"({"kind":"delta"})", "missing field `delta`"},
      {outcome<wire::ScrollKindWire>, R"(["delta"])",
       "invalid length 0, expected struct variant ScrollKindWire::Delta with 1 element"},
      {outcome<wire::ScrollKindWire>, R"(["delta",1,2])", "invalid length 2, expected fewer elements in array"},
      {outcome<wire::ScrollKindWire>, R"({"kind":"delta","delta":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {outcome<wire::ScrollKindWire>, R"({"delta":1})", "missing field `kind`"},
      {outcome<wire::ScrollKindWire>, "[]", "missing field `kind`"},
      {outcome<wire::ScrollKindWire>, R"({"kind":3})", "invalid type: integer `3`, expected variant identifier"},
      {outcome<wire::ScrollKindWire>, R"({"kind":"sideways"})",
       "unknown variant `sideways`, expected one of `top`, `bottom`, `line_up`, `line_down`, `page_up`, `page_down`, `delta`"},

      // SSH settings.
      {outcome<wire::SshConnectConfig>, kSsh, "ok"},
      {outcome<wire::SshConnectConfig>,
       R"({"host_id":7,"label":"box","hostname":"h","port":22,"username":"me","auth":{"kind":"agent"}})",
       "missing field `forwards`"},
      {outcome<wire::SshConnectConfig>, R"([7,"box","h",22,"me",["password","pw"],null,[]])", "ok"},
      {outcome<wire::SshConnectConfig>, R"([7,"box","h",22,"me",["password","pw"],null])",
       "invalid length 7, expected struct SshConnectConfig with 10 elements"},
      {outcome<wire::SshConnectConfig>, R"([7,"box","h",22,"me",["password","pw"],null,[],true,false,1])",
       "invalid length 11, expected fewer elements in array"},
      {outcome<wire::SshConnectConfig>,
       R"({"host_id":"7","label":"box","hostname":"h","port":22,"username":"me","auth":{"kind":"agent"},"forwards":[]})",
       "invalid type: string, expected i64"},
      {outcome<wire::SshAuthConfig>, R"({"kind":"key","private_key":"-----BEGIN","passphrase":null})", "ok"},
      {outcome<wire::SshAuthConfig>, R"({"kind":"key","private_key":"-----BEGIN"})", "ok"},
      {outcome<wire::SshAuthConfig>, R"({"kind":"key"})", "missing field `private_key`"},
      {outcome<wire::SshAuthConfig>, R"(["key"])",
       "invalid length 0, expected struct variant SshAuthConfig::Key with 2 elements"},
      {outcome<wire::SshAuthConfig>, R"(["key","k"])",
       "invalid length 1, expected struct variant SshAuthConfig::Key with 2 elements"},
      {outcome<wire::SshAuthConfig>, R"(["password"])",
       "invalid length 0, expected struct variant SshAuthConfig::Password with 1 element"},
      {outcome<wire::SshAuthConfig>, R"({"kind":"Key","private_key":"k"})",
       "unknown variant, expected one of `password`, `key`, `agent`"},
      {outcome<wire::SshAuthConfig>, R"(["hunter2"])", "unknown variant, expected one of `password`, `key`, `agent`"},
      {outcome<wire::SshAuthConfig>, R"({"kind":"password","password":["hunter2"]})",
       "invalid type: sequence, expected a string"},
      {outcome<wire::SshAuthConfig>, R"("agent")", "invalid type: string, expected internally tagged enum SshAuthConfig"},
      {outcome<wire::SshAuthConfig>, R"({"kind":"agent","password":1})", "ok"},
      {outcome<wire::SshForwardConfig>, R"({"kind":{"remote":null},"bind_host":"127.0.0.1","bind_port":8080})", "ok"},
      {outcome<wire::SshForwardConfig>, R"([null,"dynamic","127.0.0.1",1080,null,null])", "ok"},
      {outcome<wire::SshForwardConfig>, R"([null,"dynamic","127.0.0.1",1080])",
       "invalid length 4, expected struct SshForwardConfig with 6 elements"},
      {outcome<wire::SshForwardConfig>, R"({"kind":"up","bind_host":"h","bind_port":1})",
       "unknown variant `up`, expected one of `local`, `remote`, `dynamic`"},
      {outcome<wire::SshForwardConfig>, R"({"kind":1,"bind_host":"h","bind_port":1})",
       "invalid type: integer `1`, expected string or map"},
      {outcome<wire::SshForwardConfig>, R"({"kind":{"local":null,"remote":null},"bind_host":"h","bind_port":1})",
       "invalid value: map, expected map with a single key"},
      {outcome<wire::SshForwardConfig>, R"({"kind":{"local":5},"bind_host":"h","bind_port":1})",
       "invalid type: integer `5`, expected unit variant"},
      {outcome<wire::SshForwardConfig>, R"({"kind":"local","bind_host":"h","bind_port":1,"target_port":65536})",
       "invalid value: integer `65536`, expected u16"},
      {outcome<wire::SshConnectArgs>, ssh_args_array.c_str(), "ok"},
      {outcome<wire::SshConnectArgs>, ssh_args_object.c_str(),
       "missing field `rows`"},

      // Configuration records.
      {outcome<config::Theme>, R"({"background":"#000"})", "ok"},
      {outcome<config::Theme>, R"(["#000","#fff"])", "ok"},
      {outcome<config::Theme>, R"({"palette":["#0","#1","#2","#3","#4","#5","#6","#7","#8","#9","#a","#b","#c","#d","#e"]})",
       "invalid length 15, expected an array of length 16"},
      {outcome<config::Theme>, R"({"palette":["#0","#1","#2","#3","#4","#5","#6","#7","#8","#9","#a","#b","#c","#d","#e","#f","#0"]})",
       "invalid length 17, expected fewer elements in array"},
      {outcome<config::Theme>, R"({"palette":"#000"})", "invalid type: string, expected an array of length 16"},
      {outcome<config::Theme>, R"(["#000","#fff","#ccc",[],1])", "invalid length 0, expected an array of length 16"},
      {outcome<config::UiPrefs>, "{}", "ok"},
      {outcome<config::UiPrefs>, "[]", "ok"},
      {outcome<config::UiPrefs>, R"({"startup_view":"home"})", "ok"},
      {outcome<config::UiPrefs>, R"({"startup_view":{"home":null}})", "ok"},
      {outcome<config::UiPrefs>, R"({"startup_view":"settings"})",
       "unknown variant `settings`, expected `terminal` or `home`"},
      {outcome<config::UiPrefs>, R"({"startup_view":2})", "invalid type: integer `2`, expected string or map"},
      {outcome<config::UiPrefs>, R"({"show_size":null})", "invalid type: null, expected a boolean"},
      {outcome<std::map<std::string, std::string>>, R"({"palette.open":"Ctrl+Shift+P"})", "ok"},
      {outcome<std::map<std::string, std::string>>, R"({"a":1})", "invalid type: integer `1`, expected a string"},
      {outcome<std::map<std::string, std::string>>, R"([["a","b"]])", "invalid type: sequence, expected a map"},
      {outcome<config::TerminalPrefs>, "{}", "missing field `font_family`"},
      {outcome<config::TerminalPrefs>, R"(["Mono",13,1.2,null,true,10000])", "ok"},
      {outcome<config::TerminalPrefs>, R"({"font_family":"Mono","font_size":13,"line_height":1.2,"login_shell":true,"scrollback_lines":10})", "ok"},
      {outcome<config::TerminalPrefs>, R"(["Mono",13,1.2,null,true])",
       "invalid length 5, expected struct TerminalPrefs with 6 elements"},
      {outcome<config::TerminalPrefs>, R"(["Mono",13,1.2,null,true,-5])", "invalid value: integer `-5`, expected u64"},
      {outcome<config::TerminalPrefs>, R"(["Mono",13,1.2,null,true,1.5])",
       "invalid type: floating point `1.5`, expected u64"},
  };
  // Elements are checked in order, so a bad one is reported before a wrong length:
  // ["KeyA","press",97,false] fails on 97, which stands where utf8 belongs, while the same length
  // with null there reports length 4.
  for (const auto& c : cases) {
    // Adds the input to a mismatch, since many rows share an expected text such as "ok" and could
    // not be told apart by it.
    EXPECT_EQ(c.run(c.json), c.expected) << c.json;
  }
}

TEST(WireDecodeTest, ObjectAndArrayShapesDecodeTheSame) {
  // The keys stand in the reverse of the array's positions, which shows that an object is matched
  // by name and not by order.
  const auto from_object =
      decoded<wire::SpawnArgs>(R"({"cwd":"/tmp","cell_height_px":16,"cell_width_px":8,"rows":24,"cols":80})");
  const auto from_array = decoded<wire::SpawnArgs>(R"([80,24,8,16,"/tmp"])");
  // The parentheses keep the preprocessor from splitting the braced list at its commas into extra
  // macro arguments.
  EXPECT_EQ(from_object, (wire::SpawnArgs{80, 24, 8, 16, "/tmp"}));
  EXPECT_EQ(from_array, from_object);
  // Four elements leave cwd out, and it stays empty instead of becoming an empty string.
  EXPECT_EQ(decoded<wire::SpawnArgs>("[80,24,8,16]").cwd, std::nullopt);
}

TEST(WireDecodeTest, KeyEventOptionalText) {
  // The joined string is a temporary that lives to the end of this statement, long enough for the
  // decoding to finish.
  EXPECT_EQ(decoded<wire::KeyEventWire>((std::string("{") + kKey + "}").c_str()).utf8, std::nullopt);
  const auto with_text = decoded<wire::KeyEventWire>((std::string("{") + kKey + R"(,"utf8":"a"})").c_str());
  // Holds only if the optional is filled and its text matches.
  EXPECT_EQ(with_text.utf8, "a");
  EXPECT_EQ(with_text.unshifted_codepoint, 97u);
  // These two are the flags set in kKey, so a flag read under the wrong name would come out false
  // here.
  EXPECT_TRUE(with_text.ctrl);
  EXPECT_TRUE(with_text.num_lock);
}

TEST(WireDecodeTest, ScrollKinds) {
  using Kind = wire::ScrollKindWire::Kind;
  // The delta given along with top is dropped, not stored: the record holds 0 and not 5.
  EXPECT_EQ(decoded<wire::ScrollKindWire>(R"({"kind":"top","delta":5})"), (wire::ScrollKindWire{Kind::Top, 0}));
  EXPECT_EQ(decoded<wire::ScrollKindWire>(R"({"kind":"line_down"})").kind, Kind::LineDown);
  // In array shape the number right after the tag fills delta, and its sign is kept.
  EXPECT_EQ(decoded<wire::ScrollKindWire>(R"(["delta",-3])"), (wire::ScrollKindWire{Kind::Delta, -3}));
}

TEST(WireDecodeTest, TearOffAcceptsIntegersAsFloats) {
  EXPECT_EQ(decoded<wire::TearOffWindowArgs>("[100,200.5,640,480]"),
            (wire::TearOffWindowArgs{100.0, 200.5, 640.0, 480.0}));
}

TEST(WireDecodeTest, SshConnectConfigDefaultsAndAuth) {
  // The three fields that kSsh leaves out are the ones checked next: the flags fall back to false
  // and the fingerprint to none.
  const auto config = decoded<wire::SshConnectConfig>(kSsh);
  EXPECT_FALSE(config.disable_sftp);
  EXPECT_FALSE(config.disable_ssh);
  EXPECT_EQ(config.stored_fingerprint, std::nullopt);
  // The tag selects the variant alternative, so the kind agent must give Agent even though it
  // carries no data.
  EXPECT_TRUE(std::holds_alternative<wire::SshAuthConfig::Agent>(config.auth.method));

  // An object may omit the passphrase, which then is none; the array shape ["key","k"] is refused
  // in the table for its missing second element.
  const auto key = decoded<wire::SshAuthConfig>(R"({"kind":"key","private_key":"PEM"})");
  EXPECT_EQ(key, (wire::SshAuthConfig{wire::SshAuthConfig::Key{"PEM", std::nullopt}}));
  // The first element is the tag and the second the password itself.
  const auto password = decoded<wire::SshAuthConfig>(R"(["password","pw"])");
  EXPECT_EQ(password, (wire::SshAuthConfig{wire::SshAuthConfig::Password{"pw"}}));

  const auto forward =
      decoded<wire::SshForwardConfig>(R"({"kind":{"remote":null},"bind_host":"127.0.0.1","bind_port":8080})");
  // The map form of kind gives the same value as the plain string "remote" would. The first field
  // and the last two are absent from the input and so must be empty.
  EXPECT_EQ(forward, (wire::SshForwardConfig{std::nullopt, wire::SshForwardKind::Remote, "127.0.0.1", 8080,
                                                 std::nullopt, std::nullopt}));
}

// The payload is not decoded into a record but kept as JSON, whatever its shape.
TEST(WireDecodeTest, AttachPayloadIsHeldAsTree) {
  const auto args = decoded<wire::AttachTabsArgs>(R"({"tab_ids":[3],"target_label":"window-2","payload":{"b":1,"a":[2.5]}})");
  EXPECT_EQ(args.tab_ids, std::vector<std::uint64_t>{3});
  // The values survive but the key order does not: b came before a in the input, and the dump has
  // them sorted.
  EXPECT_EQ(args.payload.dump(), R"({"a":[2.5],"b":1})");
  // A null payload is a value like any other; the table shows that leaving the field out is an
  // error.
  EXPECT_TRUE(decoded<wire::AttachTabsArgs>(R"([[],"main",null])").payload.is_null());
}

// Absent fields take the record's defaults, and a key the record does not know is ignored.
TEST(WireDecodeTest, ConfigRecordsFillDefaults) {
  const auto theme = decoded<config::Theme>(R"({"background":"#000","unknown":1})");
  // Starts from the defaults and changes just the one field given, so the comparison covers each
  // of the other fields as well.
  auto expected = config::Theme::defaults();
  expected.background = "#000";
  EXPECT_EQ(theme, expected);
  EXPECT_EQ(decoded<config::UiPrefs>("{}"), config::UiPrefs{});
  // The table only shows that this map form is accepted; here it must also select Home.
  EXPECT_EQ(decoded<config::UiPrefs>(R"({"startup_view":{"home":null}})").startup_view, config::StartupView::Home);
  // The font size arrives as the integer 13 and is compared as 13.0.
  const auto prefs = decoded<config::TerminalPrefs>(R"(["Mono",13,1.2,"",true,10000])");
  EXPECT_EQ(prefs, (config::TerminalPrefs{"Mono", 13.0, 1.2, "", true, 10000}));
}

// Credentials pass through these records, and an error text may travel further than its input.
// Other enumerations do name an unknown variant, as with `sideways` in the table, but the auth tag
// is left out of its message because a malformed input can have a password in that place, as in
// ["hunter2"].
TEST(WireDecodeTest, ErrorsNeverQuoteStringContents) {
  const char* secret = "hunter2-secret";
  // The secret is placed in turn as the tag of an object, as the tag of an array, inside a map
  // where the password string belongs, and as a well-formed private key next to a passphrase of
  // the wrong type.
  const std::string inputs[] = {
      std::string(R"({"kind":")") + secret + R"("})",
      std::string(R"([")") + secret + R"("])",
      std::string(R"({"kind":"password","password":{"x":")") + secret + R"("}})",
      std::string(R"({"kind":"key","private_key":")") + secret + R"(","passphrase":5})",
  };
  for (const auto& input : inputs) {
    const std::string message = outcome<wire::SshAuthConfig>(input.c_str());
    // Without this check an input that decoded would pass the next one for nothing, since "ok"
    // does not contain the secret.
    EXPECT_NE(message, "ok");
    EXPECT_EQ(message.find(secret), std::string::npos) << message;
  }
  // The password is wrapped in an array, so decoding meets a sequence where it expects a string.
  const std::string webdav = outcome<wire::WebdavParams>(R"(["u","n",["p4ss"]])");
  EXPECT_EQ(webdav.find("p4ss"), std::string::npos);
  // A string in place of a number is described by its type alone, whereas a wrong integer or
  // boolean is quoted in the table's messages.
  const std::string as_string = outcome<wire::SpawnArgs>(R"(["p4ss",1,1,1])");
  EXPECT_EQ(as_string, "invalid type: string, expected u16");
}

}  // namespace
