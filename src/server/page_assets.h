// The drill's page as the server sends it: the files ./web.sh builds into its
// site folder, read once at start, each kept plain and gzip-compressed, with an
// entity tag so that a tablet that has them asks only whether they changed.
// The page itself comes with a content security policy that lets it run its
// own scripts alone (the inline ones by their hashes, taken at start) and
// never be framed by another site.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "server/http_exchange.h"

class PageAssets {
 public:
  // Reads index.html, index.js and index.wasm of the folder; throws
  // std::runtime_error naming what is missing. The page is told that it was
  // opened from the class server, so that it keeps its files there.
  explicit PageAssets(const std::filesystem::path& siteFolder);

  // The answer to a GET of `name` ("" for the page itself); false when the
  // page has no such file.
  bool answer(const std::string& name, const HttpRequest& request, HttpResponse& response) const;

  // The bytes a first load transfers, compressed.
  size_t compressedSize() const;

 private:
  struct Asset {
    std::string type;
    std::string plain;
    std::string gzip;
    std::string tag;
    std::string gzipTag;
  };
  std::map<std::string, Asset> assets_;
  std::string policy_;
};

// The marker the server puts into the page's head.
inline constexpr const char* ClassServerMarker = R"(<meta name="velkora-class-server" content="api/">)";
