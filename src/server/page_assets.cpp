/*
 * Loads the page's three files into memory and answers requests from there, so the disk is read
 * only during construction. The constructor marks the page, derives its script policy, then
 * compresses and tags each file; answer picks the plain or the gzip copy by the request's headers
 * and sends 304 when the browser's tag matches. Nothing changes after construction, so a rebuilt
 * site folder shows only in a new object.
 */
#include "server/page_assets.h"

#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("the page's file is missing: " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string gzipped(const std::string& plain) {
  // Zeroed, so that zlib uses its own allocator.
  z_stream stream{};
  // 15 window bits and 16 for the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib");
  // deflateBound gives the worst case for this stream's settings, so a single deflate call with
  // Z_FINISH has room to end.
  std::string out(deflateBound(&stream, plain.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The result is kept until the stream is released, so that the throw below leaks nothing.
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib");
  return out;
}

// Checksum and length of the plain bytes in hex, inside the quotes an entity tag needs: 1000 bytes
// end in -3e8, and their gzip copy in -3e8-gzip.
std::string entityTag(const std::string& bytes, const char* encoding) {
  const uLong sum =
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  char tag[48];
  std::snprintf(tag, sizeof tag, "\"%08lx-%zx%s\"", static_cast<unsigned long>(sum), bytes.size(), encoding);
  return tag;
}

// What the page may load and run: its own files and its inline scripts, the
// WebAssembly it compiles, its own server's API; styles inline; no frame,
// no form, no other site.
std::string pagePolicy(const std::string& html) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  std::string scripts = "'self' 'wasm-unsafe-eval'";
  // Hashes the exact text between each inline script's tags, line breaks included, as the browser
  // does. One changed byte would stop that script from running, so this must be given the page
  // just as it is sent.
  for (size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
    const size_t open = html.find('>', at);
    const size_t close = html.find("</script>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    // A script from a file is covered by 'self'. The leading space keeps an attribute such as
    // data-src= from counting as src=.
    if (html.substr(at, open - at).find(" src=") != std::string::npos) continue;
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(html.data() + open + 1), close - open - 1);
    // The length macro counts the closing zero: 32 hash bytes need 44 characters and 1 more. The
    // resize below cuts that zero off, which must not get into the policy.
    std::string base64(sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(base64.data(), base64.size(), hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    base64.resize(base64.find('\0'));
    scripts += " 'sha256-" + base64 + "'";
  }
  return "default-src 'none'; script-src " + scripts +
         "; style-src 'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self'; form-action 'none'; "
         "frame-ancestors 'none'; base-uri 'none'";
}

bool acceptsGzip(const HttpRequest& request) {
  const auto found = request.headers.find("accept-encoding");
  return found != request.headers.end() && found->second.find("gzip") != std::string::npos;
}

}  // namespace

PageAssets::PageAssets(const std::filesystem::path& siteFolder) {
  const struct {
    const char* name;
    const char* file;
    const char* type;
  } files[] = {
      {"", "index.html", "text/html; charset=utf-8"},
      {"index.js", "index.js", "text/javascript; charset=utf-8"},
      {"index.wasm", "index.wasm", "application/wasm"},
  };
  for (const auto& file : files) {
    Asset asset;
    asset.type = file.type;
    asset.plain = readWhole(siteFolder / file.file);
    if (file.name[0] == '\0') {
      const size_t head = asset.plain.find("<head>");
      if (head == std::string::npos) throw std::runtime_error("the page has no <head>");
      // Inserted after the 6 characters of <head>, and before the policy, the compression and the
      // tags are made, so that all of them describe the page as sent.
      asset.plain.insert(head + 6, ClassServerMarker);
      policy_ = pagePolicy(asset.plain);
    }
    asset.gzip = gzipped(asset.plain);
    asset.tag = entityTag(asset.plain, "");
    asset.gzipTag = entityTag(asset.plain, "-gzip");
    assets_[file.name] = std::move(asset);
  }
}

// Names are looked up in the map and never become a path, so ../index.html just finds nothing. On
// false the response is left untouched.
bool PageAssets::answer(const std::string& name, const HttpRequest& request, HttpResponse& response) const {
  const auto found = assets_.find(name);
  if (found == assets_.end()) return false;
  const Asset& asset = found->second;
  // no-cache lets the browser keep a copy but makes it ask before each use, which is what brings
  // the tag back to the check below.
  response.headers = {{"Content-Type", asset.type},
                      {"Cache-Control", "no-cache"},
                      {"Vary", "Accept-Encoding"},
                      {"X-Content-Type-Options", "nosniff"}};
  if (name.empty()) {
    response.headers.emplace_back("Content-Security-Policy", policy_);
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
  }
  // Each encoding is a representation of its own, with a tag of its own.
  const bool gzip = acceptsGzip(request);
  const std::string tag = gzip ? asset.gzipTag : asset.tag;
  response.headers.emplace_back("ETag", tag);
  const auto asked = request.headers.find("if-none-match");
  // The tag compared is that of the encoding this request would get, so a tag from the gzip copy
  // does not match a plain request. The 304 carries the headers and no body.
  if (asked != request.headers.end() && asked->second == tag) {
    response.status = 304;
    return true;
  }
  response.status = 200;
  if (gzip) response.headers.emplace_back("Content-Encoding", "gzip");
  response.body = gzip ? asset.gzip : asset.plain;
  return true;
}

size_t PageAssets::compressedSize() const {
  size_t size = 0;
  for (const auto& [name, asset] : assets_) size += asset.gzip.size();
  return size;
}
