#include "server/http_exchange.h"

#include <string_view>

std::string headerValue(const HttpRequest& request, const std::string& name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

std::string ownOrigin(const HttpRequest& request) {
  return std::string(request.secure ? "https://" : "http://") + headerValue(request, "host");
}

bool fromOwnSite(const HttpRequest& request, bool typedAddress) {
  const std::string site = headerValue(request, "sec-fetch-site");
  if (!site.empty() && site != "same-origin" && !(typedAddress && site == "none")) return false;
  const auto origin = request.headers.find("origin");
  return origin == request.headers.end() ||
         (request.headers.count("host") != 0 && origin->second == ownOrigin(request));
}

std::string percentEncoded(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    }
  }
  return out;
}

std::string pathSegment(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"#<>?`{}%/").find(c) != std::string_view::npos) {
      out += '%';
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}
