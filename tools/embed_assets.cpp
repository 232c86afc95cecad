// Turns a directory of built page files into a C++ source holding the asset
// table: request path, MIME type, brotli-compressed bytes and served size,
// plus the script hashes of the document's inline scripts.
//
//   embed_assets <page-dir> <output.cpp>
//
// The output's first line records a digest of the input files; when it
// matches, the (slow) compression is skipped and the file left untouched, so
// an unchanged page neither recompresses nor relinks the executable.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PageFile {
  std::string request_path;
  std::string mime;
  std::string bytes;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string mime_for(const fs::path& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},       {".js", "text/javascript"},     {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"},  {".svg", "image/svg+xml"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},         {".ico", "image/x-icon"},
      {".ttf", "font/ttf"},         {".otf", "font/otf"},           {".woff", "font/woff"},
      {".woff2", "font/woff2"},     {".wasm", "application/wasm"},  {".txt", "text/plain"},
  };
  const std::string ext = path.extension().string();
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return type;
  }
  return "application/octet-stream";
}

std::vector<PageFile> collect(const fs::path& root) {
  std::vector<PageFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    files.push_back({"/" + rel, mime_for(entry.path()), read_file(entry.path())});
  }
  // The document first, then the rest in path order, so the table is stable.
  std::sort(files.begin(), files.end(), [](const PageFile& a, const PageFile& b) {
    const bool a_doc = a.request_path == "/index.html";
    const bool b_doc = b.request_path == "/index.html";
    if (a_doc != b_doc) return a_doc;
    return a.request_path < b.request_path;
  });
  return files;
}

std::string compress(const std::string& bytes) {
  size_t out_size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(out_size == 0 ? bytes.size() + 1024 : out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                             &out_size, reinterpret_cast<uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(out_size);
  return out;
}

std::string base64(const unsigned char* data, int size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, size);
  out.resize(n);
  return out;
}

std::string sha256_source(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return "'sha256-" + base64(digest, static_cast<int>(size)) + "'";
}

// Inline scripts of the document need their digests in the policy's
// script sources, since the policy forbids inline code otherwise.
std::vector<std::string> inline_script_hashes(const std::string& html) {
  static const std::regex kInline(R"(<script\b(?![^>]*\bsrc\s*=)[^>]*>([\s\S]*?)</script>)",
                                  std::regex::icase);
  std::vector<std::string> hashes;
  for (std::sregex_iterator it(html.begin(), html.end(), kInline), end; it != end; ++it) {
    const std::string body = (*it)[1].str();
    if (!body.empty()) hashes.push_back(sha256_source(body));
  }
  return hashes;
}

std::string inputs_digest_line(const std::vector<PageFile>& files) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  for (const auto& f : files) {
    for (const std::string* part : {&f.request_path, &f.mime, &f.bytes}) {
      const std::string size = std::to_string(part->size()) + ":";
      EVP_DigestUpdate(ctx, size.data(), size.size());
      EVP_DigestUpdate(ctx, part->data(), part->size());
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx, digest, &size);
  EVP_MD_CTX_free(ctx);
  return "// inputs " + base64(digest, static_cast<int>(size)) + "\n";
}

std::string first_line(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return {};
  return line + "\n";
}

std::string c_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void write_bytes(std::ostringstream& out, const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out << "0x" << kHex[b >> 4] << kHex[b & 15] << (i % 24 == 23 ? ",\n" : ",");
  }
}

std::string generate(const std::vector<PageFile>& files, const std::string& digest_line, bool& ok) {
  std::ostringstream out;
  out << digest_line << "// Generated by tools/embed_assets.cpp from the built page. Do not edit.\n"
      << "#include \"shell/embedded_assets.h\"\n\nnamespace shell {\nnamespace {\n";
  std::vector<size_t> stored_sizes;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string packed = compress(files[i].bytes);
    if (packed.empty()) {
      std::fprintf(stderr, "embed_assets: compressing %s failed\n", files[i].request_path.c_str());
      ok = false;
      return {};
    }
    stored_sizes.push_back(packed.size());
    out << "const unsigned char kAsset" << i << "[] = {\n";
    write_bytes(out, packed);
    out << "};\n";
  }
  out << "const EmbeddedAsset kAssets[] = {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    out << "    {" << c_string(files[i].request_path) << ", " << c_string(files[i].mime) << ", kAsset"
        << i << ", " << stored_sizes[i] << ", " << files[i].bytes.size() << "},\n";
  }
  out << "};\n";

  std::vector<std::string> hashes;
  for (const auto& f : files) {
    if (f.request_path == "/index.html") hashes = inline_script_hashes(f.bytes);
  }
  out << "const char* const kIndexScriptHashes[] = {";
  for (const auto& h : hashes) out << c_string(h) << ", ";
  out << "nullptr};\n";
  out << "const ScriptHashEntry kScriptHashes[] = {{\"/index.html\", kIndexScriptHashes, "
      << hashes.size() << "}};\n";
  out << "}  // namespace\n\nEmbeddedAssets embedded_assets() {\n"
      << "  return {{kAssets, " << files.size() << "}, {kScriptHashes, 1}};\n}\n\n"
      << "}  // namespace shell\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_assets <page-dir> <output.cpp>\n");
    return 2;
  }
  const fs::path root = argv[1];
  if (!fs::is_regular_file(root / "index.html")) {
    std::fprintf(stderr, "embed_assets: %s has no index.html\n", root.c_str());
    return 1;
  }
  const fs::path output = argv[2];
  const auto files = collect(root);
  const std::string digest_line = inputs_digest_line(files);
  if (first_line(output) == digest_line) return 0;
  bool ok = true;
  const std::string text = generate(files, digest_line, ok);
  if (!ok) return 1;
  // Written aside and renamed, so an interrupted run never leaves a partial
  // table behind a matching digest line.
  const fs::path partial = output.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "embed_assets: writing %s failed\n", partial.c_str());
      return 1;
    }
  }
  std::error_code ec;
  fs::rename(partial, output, ec);
  if (ec) {
    std::fprintf(stderr, "embed_assets: replacing %s failed: %s\n", output.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
