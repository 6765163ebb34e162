// The page as the server sends it: marked as served by the class server,
// compressed for a browser that takes gzip, and not sent again to one that
// has it already.
#include "server/page_assets.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "host/headless/scratch_directory.h"

namespace {

// Undoes the server's compression. The result must fit the fixed buffer of 1 MiB, far more than
// these small pages need; 15 + 16 accepts the gzip wrapper alone.
std::string gunzipped(const std::string& gzip) {
  z_stream stream{};
  inflateInit2(&stream, 15 + 16);
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// The first header of exactly this name, case included. An absent header and an empty one both
// give an empty string.
std::string header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return {};
}

TEST(PageAssets, ThePageIsSentCompressedMarkedAndOnlyOnce) {
  const ScratchDirectory site;
  // Each temporary stream closes at the end of its statement, so the files are complete before
  // PageAssets reads them.
  std::ofstream(std::filesystem::path(site.path()) / "index.html") << "<html><head><title>V</title></head></html>";
  std::ofstream(std::filesystem::path(site.path()) / "index.js") << "var Module = {};";
  std::ofstream(std::filesystem::path(site.path()) / "index.wasm") << std::string(1000, '\0');
  const PageAssets page(site.path());

  HttpRequest request;
  request.method = "GET";
  HttpResponse plain;
  ASSERT_TRUE(page.answer("", request, plain));
  // The marker must come directly after <head>, with the rest of the page unchanged.
  EXPECT_EQ(plain.body, std::string("<html><head>") + ClassServerMarker + "<title>V</title></head></html>");
  EXPECT_EQ(header(plain, "Content-Encoding"), "");

  request.headers["accept-encoding"] = "gzip, deflate, br";
  for (const char* name : {"", "index.js", "index.wasm"}) {
    HttpResponse compressed;
    ASSERT_TRUE(page.answer(name, request, compressed)) << name;
    EXPECT_EQ(header(compressed, "Content-Encoding"), "gzip") << name;
    // For the page itself this compares two encodings of the same bytes, whose tags differ only by
    // the -gzip suffix.
    EXPECT_NE(header(compressed, "ETag"), header(plain, "ETag")) << name;
    if (*name == '\0') EXPECT_EQ(gunzipped(compressed.body), plain.body);
    HttpRequest again = request;
    // Sends the tag back as a browser with a stored copy would, with the same accepted encoding;
    // otherwise the tag would not match.
    again.headers["if-none-match"] = header(compressed, "ETag");
    HttpResponse notChanged;
    ASSERT_TRUE(page.answer(name, again, notChanged));
    EXPECT_EQ(notChanged.status, 304) << name;
    EXPECT_TRUE(notChanged.body.empty()) << name;
  }
  // index.wasm alone is 1000 bytes plain, so the three files together can stay below that only if
  // the compressed sizes are counted.
  EXPECT_LT(page.compressedSize(), 1000u);
  HttpResponse none;
  // Neither a neighbouring name nor a path reaches a file: only the three names loaded at the
  // start are known.
  EXPECT_FALSE(page.answer("index.html.bak", request, none));
  EXPECT_FALSE(page.answer("../index.html", request, none));
}

TEST(PageAssets, ThePageMayRunItsOwnScriptsAloneAndIsNeverFramed) {
  const ScratchDirectory site;
  // The first script has an attribute ending in index.wasm but no src, so it must be treated as
  // inline. Its text begins with the line break after the tag, and that is part of the hash.
  std::ofstream(std::filesystem::path(site.path()) / "index.html")
      << "<html><head><script data-early-wasm=\"index.wasm\">\n  var early = 1;\n</script>"
         "<script async src=\"index.js\"></script></head></html>";
  std::ofstream(std::filesystem::path(site.path()) / "index.js") << "var Module = {};";
  std::ofstream(std::filesystem::path(site.path()) / "index.wasm") << std::string(1000, '\0');
  const PageAssets page(site.path());
  HttpRequest request;
  request.method = "GET";
  HttpResponse html, script;
  ASSERT_TRUE(page.answer("", request, html));
  ASSERT_TRUE(page.answer("index.js", request, script));
  // The inline script by the hash of its text; the one from a file by 'self'.
  EXPECT_EQ(header(html, "Content-Security-Policy"),
            "default-src 'none'; script-src 'self' 'wasm-unsafe-eval' "
            "'sha256-+H8OnMGm7+Q16dHJXjNc6xbE0p/i7xZllCwr4ZS4Avk='; style-src 'unsafe-inline'; "
            "img-src 'self' data: blob:; connect-src 'self'; form-action 'none'; frame-ancestors 'none'; "
            "base-uri 'none'");
  EXPECT_EQ(header(html, "X-Frame-Options"), "DENY");
  EXPECT_EQ(header(html, "Referrer-Policy"), "same-origin");
  // This header goes with every file, while the policy and the framing header belong to the page
  // alone.
  EXPECT_EQ(header(script, "X-Content-Type-Options"), "nosniff");
}

}  // namespace
