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

// Undoes the server's gzip with the same window setting of 15 + 16. The output buffer is fixed at
// 1 MiB, so a longer text would come back cut off.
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

// Empty when the header is absent, so comparing with "" checks that it was not sent.
std::string header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return {};
}

TEST(PageAssets, ThePageIsSentCompressedMarkedAndOnlyOnce) {
  const ScratchDirectory site;
  // Each stream is a temporary that closes at the end of its statement, so the bytes are in the
  // files when PageAssets reads them below.
  std::ofstream(std::filesystem::path(site.path()) / "index.html") << "<html><head><title>V</title></head></html>";
  std::ofstream(std::filesystem::path(site.path()) / "index.js") << "var Module = {};";
  // A thousand equal bytes shrink to a few, which leaves room for the check of the total
  // compressed size at the end.
  std::ofstream(std::filesystem::path(site.path()) / "index.wasm") << std::string(1000, '\0');
  const PageAssets page(site.path());

  HttpRequest request;
  request.method = "GET";
  HttpResponse plain;
  ASSERT_TRUE(page.answer("", request, plain));
  EXPECT_EQ(plain.body, std::string("<html><head>") + ClassServerMarker + "<title>V</title></head></html>");
  EXPECT_EQ(header(plain, "Content-Encoding"), "");

  request.headers["accept-encoding"] = "gzip, deflate, br";
  for (const char* name : {"", "index.js", "index.wasm"}) {
    HttpResponse compressed;
    ASSERT_TRUE(page.answer(name, request, compressed)) << name;
    EXPECT_EQ(header(compressed, "Content-Encoding"), "gzip") << name;
    // For the page itself the content is the same and only the "-gzip" ending makes the tags
    // differ; the other two files differ in content as well.
    EXPECT_NE(header(compressed, "ETag"), header(plain, "ETag")) << name;
    // Only the page was also fetched plain, so only its compressed form has something to be
    // compared with.
    if (*name == '\0') EXPECT_EQ(gunzipped(compressed.body), plain.body);
    HttpRequest again = request;
    again.headers["if-none-match"] = header(compressed, "ETag");
    HttpResponse notChanged;
    ASSERT_TRUE(page.answer(name, again, notChanged));
    EXPECT_EQ(notChanged.status, 304) << name;
    EXPECT_TRUE(notChanged.body.empty()) << name;
  }
  EXPECT_LT(page.compressedSize(), 1000u);
  HttpResponse none;
  // Both names are missing from the table of three, the second even though it would lead to a file
  // if taken as a path.
  EXPECT_FALSE(page.answer("index.html.bak", request, none));
  EXPECT_FALSE(page.answer("../index.html", request, none));
}

}  // namespace
