/*
 * Checks the parsing of version text and the contents of the generated application context, from
 * its identity and main window to the policy header and the allow list. The context is generated
 * from an empty asset table, as these checks read no page file. Values are compared with literals,
 * so a change of version, window size or policy has to be made here as well.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

#include "shell/generate_context.h"

namespace shell {
namespace {

// Two or four parts, an empty part as in 1..2, and a leading zero as in 0.07.5 are refused; a part
// that is just 0, as in 0.7.5, is fine.
TEST(ParseVersion, AcceptsOnlyThreeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int major, minor, patch;
  } cases[] = {
      {"0.7.5", true, 0, 7, 5}, {"10.20.30", true, 10, 20, 30}, {"0.7", false, 0, 0, 0},
      {"0.7.5.1", false, 0, 0, 0}, {"0.07.5", false, 0, 0, 0}, {"a.b.c", false, 0, 0, 0},
      {"", false, 0, 0, 0},     {"1..2", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts from numbers that no accepted case contains, so a refused text that had already
    // written some of its parts would show.
    Version v{9, 9, 9};
    EXPECT_EQ(parse_version(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.major, c.major);
      EXPECT_EQ(v.minor, c.minor);
      EXPECT_EQ(v.patch, c.patch);
      EXPECT_EQ(v.text(), c.text);
    } else {
      EXPECT_EQ(v.text(), "9.9.9") << "a failed parse leaves the version alone";
    }
  }
}

// At namespace scope the table outlives the contexts generated from it in the tests.
const EmbeddedAssets kNoAssets{};

AppContext context() {
  std::string error;
  auto ctx = shell::generate_context(kNoAssets, error);
  EXPECT_TRUE(ctx) << error;
  return std::move(*ctx);
}

TEST(GenerateContext, IdentityAndMainWindow) {
  const AppContext ctx = context();
  EXPECT_EQ(ctx.product_name, "Tolmo");
  EXPECT_EQ(ctx.version.text(), "0.7.5");
  EXPECT_EQ(ctx.package.version, "0.7.5");
  EXPECT_EQ(ctx.package.short_name, "tolmo");
  EXPECT_EQ(ctx.package.description.size(), 50u);
  EXPECT_TRUE(ctx.identifier.ends_with(".tolmo"));
  EXPECT_EQ(ctx.main_window.label, "main");
  EXPECT_EQ(ctx.main_window.title, "Tolmo");
  EXPECT_EQ(ctx.main_window.page, "index.html");
  EXPECT_EQ(ctx.main_window.width, 960);
  EXPECT_EQ(ctx.main_window.height, 600);
  EXPECT_FALSE(ctx.main_window.drag_drop_handler);
  EXPECT_EQ(ctx.updater.install_mode, "passive");
  EXPECT_EQ(ctx.updater.endpoints.size(), 1u);
}

TEST(GenerateContext, PolicyTextAndScriptHashes) {
  const AppContext ctx = context();
  const std::string plain = ctx.security.header_for({});
  EXPECT_EQ(plain,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; font-src 'self' data:; connect-src ipc: http://ipc.localhost");
  EXPECT_EQ(plain.size(), 161u);
  // The hashes join script-src after 'self', in the order given, and must not appear in
  // default-src. The plain header above pins the same text without them.
  const std::string hashed = ctx.security.header_for({"'sha256-AAA='", "'sha256-BBB='"});
  EXPECT_NE(hashed.find("script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src"), std::string::npos) << hashed;
  EXPECT_EQ(hashed.find("default-src 'self' 'sha256"), std::string::npos);
}

TEST(GenerateContext, OnStartupThread) {
  std::string error;
  auto ctx = shell::generate_context_on_startup_thread(kNoAssets, error);
  // An assertion rather than an expectation, because ctx is dereferenced next.
  ASSERT_TRUE(ctx) << error;
  EXPECT_TRUE(ctx->allow_list.allows("plugin:sql|load", "window-12"));
  EXPECT_FALSE(ctx->allow_list.allows("plugin:process|exit", "main"));
}

}  // namespace
}  // namespace shell
