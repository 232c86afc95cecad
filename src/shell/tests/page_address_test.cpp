/*
 * Checks which addresses count as the app's own, how page_uri builds one, and how a window label
 * is written into the page script.
 */
#include <gtest/gtest.h>

#include "shell/asset_scheme.h"
#include "shell/page_api_script.h"

namespace shell {
namespace {

// Matching the start of the address is not enough: after the host, the accepted cases end or go on
// with /, ? or #, so a longer host, a user part or a port is refused.
TEST(PageAddress, OnlyTheAppsOwnOriginCounts) {
  struct Case {
    const char* uri;
    bool ours;
  } cases[] = {
      {"tolmo://localhost/index.html", true},  {"tolmo://localhost", true},
      {"tolmo://localhost/?renderer=2d", true}, {"tolmo://localhost#x", true},
      {"tolmo://localhost.evil.example/", false}, {"tolmo://localhost@evil.example/", false},
      {"tolmo://localhost:8080/", false},      {"tolmo://other/index.html", false},
      {"http://localhost/index.html", false},  {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.ours) << c.uri;
  EXPECT_EQ(page_uri("index.html"), "tolmo://localhost/index.html");
  EXPECT_EQ(page_uri("/index.html"), "tolmo://localhost/index.html");
  EXPECT_TRUE(is_app_uri(page_uri("index.html")));
}

TEST(PageApiScript, CarriesTheLabelAsAJsonString) {
  EXPECT_NE(page_api_script("window-3").find("label: \"window-3\","), std::string::npos);
  const std::string odd = page_api_script("a\"b</script>");
  EXPECT_NE(odd.find("label: \"a\\\"b</script>\","), std::string::npos);
  EXPECT_EQ(odd.find("LABEL"), std::string::npos);
}

}  // namespace
}  // namespace shell
