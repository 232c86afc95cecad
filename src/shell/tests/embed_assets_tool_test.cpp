// Runs the asset generator on a small page folder and reads what it wrote.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Builds the form a content security policy uses to allow an inline script: the base64 of the
// SHA-256 of its exact text, in single quotes. The 32-byte digest becomes 44 characters, and with
// the closing NUL that EVP_EncodeBlock adds, 45 of the 64 bytes are used.
std::string sha256_source(const std::string& text) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
  unsigned char b64[64];
  const int len = EVP_EncodeBlock(b64, digest, 32);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), len) + "'";
}

struct EmbedTool : ::testing::Test {
  fs::path root;
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so it needs a buffer it may change; the
    // string t provides one.
    std::string t = (fs::temp_directory_path() / "tolmo-embed-XXXXXX").string();
    root = mkdtemp(t.data());
  }
  void TearDown() override { fs::remove_all(root); }
  int run(const fs::path& page, const fs::path& out) {
    // Error output is dropped, since one test makes the tool fail on purpose. The result is what
    // system() returns, so the tests only tell zero from nonzero.
    const std::string cmd = std::string(TOLMO_EMBED_TOOL) + " " + page.string() + " " + out.string() + " 2>/dev/null";
    return std::system(cmd.c_str());
  }
};

TEST_F(EmbedTool, WritesTheTableDocumentFirstWithTypesAndInlineScriptHashes) {
  const std::string inline_js = "window.boot = 1;";
  // One script has inline text and the other only a src; the inline one is what needs a hash.
  write(root / "page/index.html", "<!doctype html><script>" + inline_js +
                                      "</script><script type=\"module\" src=\"/assets/a.js\"></script>");
  write(root / "page/assets/a.js", "export {}");
  write(root / "page/assets/b.css", ":root{}");
  // A thousand equal bytes make the served size easy to recognise in the table, whatever the size
  // of the stored form.
  write(root / "page/assets/font.ttf", std::string(1000, '\0'));
  write(root / "page/assets/data.bin", "x");
  const fs::path out = root / "table.cpp";
  ASSERT_EQ(run(root / "page", out), 0);
  const std::string text = read(out);
  const auto at = [&text](const std::string& s) { return text.find(s); };
  // By name /assets/a.js would sort before /index.html, so finding the document at kAsset0 shows
  // that it is put first. The start of the output is printed if this fails.
  ASSERT_NE(at("{\"/index.html\", \"text/html\", kAsset0,"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(at("\"/assets/a.js\", \"text/javascript\""), std::string::npos);
  EXPECT_NE(at("\"/assets/b.css\", \"text/css\""), std::string::npos);
  EXPECT_NE(at("\"/assets/font.ttf\", \"font/ttf\""), std::string::npos);
  EXPECT_NE(at("\"/assets/data.bin\", \"application/octet-stream\""), std::string::npos);
  EXPECT_NE(at(", 1000},"), std::string::npos) << "served size of the font";
  // Appended: GCC 12 at -O3 misreads `"\"" + std::string` (-Wstringop-overflow).
  std::string hashed(1, '"');
  hashed += sha256_source(inline_js);
  // The nullptr must follow the hash directly, so a further hash after it, for the script with a
  // src, would make the search fail.
  hashed += "\", nullptr};";
  EXPECT_NE(at(hashed), std::string::npos) << "one inline script hashed";
}

TEST_F(EmbedTool, LeavesAnUnchangedOutputUntouchedAndRefusesFoldersWithoutADocument) {
  write(root / "page/index.html", "<!doctype html>");
  const fs::path out = root / "table.cpp";
  ASSERT_EQ(run(root / "page", out), 0);
  const auto first = fs::last_write_time(out);
  // Moves the file's time back an hour, so that a rewrite shows even if both runs fall within one
  // tick of the file system's clock.
  fs::last_write_time(out, first - std::chrono::hours(1));
  ASSERT_EQ(run(root / "page", out), 0);
  EXPECT_EQ(fs::last_write_time(out), first - std::chrono::hours(1));

  // This folder has a script but no index.html: the tool must fail and must not leave an output
  // file behind.
  write(root / "empty/assets/a.js", "");
  EXPECT_NE(run(root / "empty", root / "other.cpp"), 0);
  EXPECT_FALSE(fs::exists(root / "other.cpp"));
}

}  // namespace
